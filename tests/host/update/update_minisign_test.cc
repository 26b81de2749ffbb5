// Installing from a feed served on loopback and signed by Debian's minisign
// tool, with real programs of this machine: what installs, what is refused
// while the old program keeps starting, and going back to the previous
// program when the new one does not start.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "http_stub.h"
#include "telemetry/error_log.h"
#include "update/update_commands.h"
#include "update/update_fixture.h"
#include "update/update_program.h"
#include "update/update_replace.h"
#include "update/update_start_watch.h"

namespace pdv::test {
namespace {

namespace fs = std::filesystem;

const std::string kOld = file_text(PDV_FAKE_OLD);        // tells 0.2.13
const std::string kNew = file_text(PDV_FAKE_NEW);        // tells 0.3.0
const std::string kSilent = file_text(PDV_FAKE_SILENT);  // ends at once, says nothing
const std::string kWindowsFile = std::string("MZ\x90\0\3\0\0\0", 8) + std::string(4096, '\0');

// A key made by the minisign program, and its signatures.
struct Minisign {
  TempDir dir;
  fs::path pub = dir.path() / "chave.pub";
  fs::path sec = dir.path() / "chave.key";

  Minisign() { run("minisign -G -W -p " + pub.string() + " -s " + sec.string()); }

  static void run(const std::string& command) {
    ASSERT_EQ(0, std::system((command + " </dev/null >/dev/null 2>&1").c_str())) << command;
  }

  // What the build carries: base64 of the public key file.
  std::string public_key_text() const { return to_base64(file_text(pub)); }

  // Base64 of the signature file minisign writes for "package".
  std::string sign(const std::string& package, const std::string& trusted) const {
    fs::path file = dir.path() / "pacote";
    BackupFixture::put_file(file, package);
    run("minisign -S -s " + sec.string() + " -m " + file.string() + " -t '" + trusted + "'");
    return to_base64(file_text(fs::path(file.string() + ".minisig")));
  }
};

constexpr char kSigned030[] = "version:0.3.0 platform:linux-x86_64";

struct MinisignInstall : BackupFixture {
  Minisign signer;
  HttpStub feed{404};
  fs::path exe = dir.path() / "bin" / "pdv-tarvo";
  int restarts = 0;

  MinisignInstall() {
    put_file(exe, kOld);
    ::chmod(exe.c_str(), 0755);
    sign_in("admin");
    store(R"({"products":[{"id":"p1","name":"Cachaça"}],"sales":[],"settings":{}})");
  }

  std::string package_url() const { return feed.base_url() + "/pdv-tarvo"; }

  void offer(const std::string& version, const std::string& package, const std::string& trusted,
             const std::string& url = "") {
    feed.serve_file("/pdv-tarvo", package);
    feed.serve_file("/latest.json", manifest(version, "Novidades", url.empty() ? package_url() : url,
                                             signer.sign(package, trusted)));
  }

  Result<Json> install() {
    UpdateInstallRequest r;
    r.check.feed.builtin = feed.base_url() + "/latest.json";
    r.check.feed.public_key = signer.public_key_text();
    r.check.current = "0.2.13";
    r.executable = exe;
    r.copy_external = [](const fs::path&) {};
    r.restart = [this] { ++restarts; };
    return update_install(app, db, auth, ext, r);
  }
};

TEST(MinisignUpdate, AGoodUpdateInstallsAndKeepsThePreviousProgram) {
  MinisignInstall f;
  f.offer("0.3.0", kNew, kSigned030);
  ASSERT_OK(f.install());
  EXPECT_EQ(1, f.restarts);
  EXPECT_EQ(kNew, file_text(f.exe));
  EXPECT_OK(check_program_starts(f.exe, "0.3.0", kSelfCheckTimeoutMs));
  EXPECT_EQ(kOld, file_text(previous_program_path(f.exe)));
}

TEST(MinisignUpdate, RefusedUpdatesLeaveTheOldProgramStarting) {
  struct {
    const char* name;
    const char* version;
    std::string package;
    const char* trusted;
    bool plain_http_elsewhere;
    const char* text;
  } cases[] = {
      {"a signed file that is not a program", "0.3.0", kWindowsFile, kSigned030, false,
       "Falha ao instalar a atualização: o arquivo baixado não é um programa para este "
       "computador; nada foi instalado."},
      {"a signed program that ends at once", "0.3.0", kSilent, kSigned030, false,
       "Falha ao instalar a atualização: o programa baixado não iniciou no teste; nada foi "
       "instalado."},
      {"a downgrade", "0.2.12", kOld, "version:0.2.12 platform:linux-x86_64", false,
       "Não há versão nova para instalar."},
      {"a manifest whose version is not the signed one", "0.3.0", kNew,
       "version:0.2.12 platform:linux-x86_64", false,
       "Falha ao instalar a atualização: a versão assinada (0.2.12) não é a do manifesto (0.3.0); "
       "nada foi instalado."},
      {"a package over plain http from another computer", "0.3.0", kNew, kSigned030, true,
       "Falha ao instalar a atualização: o endereço do pacote precisa começar com https:// (http "
       "só vale para este computador); nada foi instalado."},
  };
  for (const auto& c : cases) {
    MinisignInstall f;
    f.offer(c.version, c.package, c.trusted,
            c.plain_http_elsewhere ? "http://pacotes.example/pdv-tarvo" : "");
    Result<Json> r = f.install();
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(c.text, r.error().text()) << c.name;
    EXPECT_EQ(0, f.restarts) << c.name;
    EXPECT_EQ(kOld, file_text(f.exe)) << c.name;
    EXPECT_EQ(std::vector<std::string>{"pdv-tarvo"}, f.names_in(f.exe.parent_path())) << c.name;
    EXPECT_OK(check_program_starts(f.exe, "0.2.13", kSelfCheckTimeoutMs)) << c.name;
  }
}

// What a child process printed on its standard output while it ran
// start_updated_program for "exe", and its exit code.
std::pair<std::string, int> restart_in_child(const fs::path& exe, const fs::path& data) {
  int out[2];
  EXPECT_EQ(0, ::pipe(out));
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::close(out[0]);
    std::string path = exe.string();
    std::string flag = kSelfCheckFlag;
    char* argv[] = {path.data(), flag.data(), nullptr};
    // Ends as the program does once the new version is up.
    ::_exit(start_updated_program(exe, argv, data).ok() ? 0 : 99);
  }
  ::close(out[1]);
  std::string said;
  char buf[256];
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) said.append(buf, static_cast<size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return {said, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

TEST(MinisignUpdate, ANewProgramThatCannotStartIsReplacedByThePrevious) {
  MinisignInstall f;
  f.offer("0.3.0", kNew, kSigned030);
  ASSERT_OK(f.install());
  fs::path log = error_log_path(f.data());

  // Started as it is, the new program runs.
  EXPECT_EQ((std::pair<std::string, int>{"0.3.0\n", 0}), restart_in_child(f.exe, f.data()));
  EXPECT_EQ(kNew, file_text(f.exe));

  // The file at the program's path no longer starts (damaged after the
  // install): the previous program is put back and started instead.
  f.put_file(f.exe, kWindowsFile);
  ::chmod(f.exe.c_str(), 0755);
  EXPECT_EQ((std::pair<std::string, int>{"0.2.13\n", 0}), restart_in_child(f.exe, f.data()));
  EXPECT_EQ(kOld, file_text(f.exe));
  EXPECT_FALSE(fs::exists(previous_program_path(f.exe)));
  std::vector<std::string> lines = recent_error_lines(log, 30);
  ASSERT_EQ(1u, lines.size());
  EXPECT_NE(std::string::npos,
            lines[0].find("\tupdate\tA nova versão não iniciou (o programa baixado não iniciou no "
                          "teste"))
      << lines[0];
  EXPECT_NE(std::string::npos, lines[0].find("o programa anterior foi posto de volta.")) << lines[0];
  // The previous program's window says so.
  EXPECT_EQ(Json("A atualização para a versão 0.3.0 não abriu e foi desfeita: o programa voltou "
                 "para a versão 0.2.13."),
            update_start_notice(f.app, true).value());
}

}  // namespace
}  // namespace pdv::test
