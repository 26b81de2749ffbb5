// The update tests' install: a running program at a path of the test's own
// folder, a signed-in administrator and a small stored shop.
#ifndef PDV_TESTS_HOST_UPDATE_INSTALL_FIXTURE_H_
#define PDV_TESTS_HOST_UPDATE_INSTALL_FIXTURE_H_

#include <string>
#include <vector>

#include "update/update_commands.h"
#include "update/update_fixture.h"

namespace pdv::test {

// The running program and the one the feed offers: real programs of this
// machine that tell their versions, 0.2.13 and 0.3.0.
inline const std::string kOldProgram = file_text(PDV_FAKE_OLD);
inline const std::string kNewProgram = file_text(PDV_FAKE_NEW);

struct InstallFixture : UpdateFixture {
  std::filesystem::path exe = dir.path() / "bin" / "pdv-tarvo";
  std::vector<std::string> copied;
  int restarts = 0;

  InstallFixture() {
    put_file(exe, kOldProgram);
    std::filesystem::permissions(exe, std::filesystem::perms(0755));
    sign_in("admin");
    store(R"({"products":[{"id":"p1","name":"Cachaça"}],"sales":[],)"
          R"("users":[{"id":"u1","name":"Ana","role":"admin"}],"settings":{}})");
    store_pin("u1", "$argon2id$v=19$m=19456,t=2,p=1$c2FsdA$aGFzaA");
  }

  void offer(const std::string& package, const std::string& signature) {
    feed.files[kFeedUrl] = manifest("0.3.0", "Novidades", kPackageUrl, signature);
    feed.files[kPackageUrl] = package;
  }

  UpdateInstallRequest request() {
    UpdateInstallRequest r;
    r.check = check_request();
    r.download = feed.fetcher();
    r.executable = exe;
    r.now_ms = [] { return Result<uint64_t>(uint64_t{1765843200123}); };
    r.copy_external = [this](const std::filesystem::path& p) { copied.push_back(p.string()); };
    r.restart = [this] { ++restarts; };
    return r;
  }

  std::filesystem::path backup() const {
    return backups() / "pre-update-0.2.13-1765843200123.json";
  }

  Result<Json> install() { return update_install(app, db, auth, ext, request()); }
};

}  // namespace pdv::test

#endif  // PDV_TESTS_HOST_UPDATE_INSTALL_FIXTURE_H_
