// A data folder, an external folder standing for a pen drive, a session
// and a stopped clock, for the external backup tests.
#ifndef PDV_TESTS_HOST_BACKUP_EXT_BACKUP_FIXTURE_H_
#define PDV_TESTS_HOST_BACKUP_EXT_BACKUP_FIXTURE_H_

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "backup/backup_files.h"
#include "backup/backup_fixture.h"
#include "backup/ext_backup_status.h"
#include "util/epoch_clock.h"

namespace pdv::test {

// FakePlatform with a folder dialog that gives a canned answer.
class FolderPlatform : public FakePlatform {
 public:
  using FakePlatform::FakePlatform;
  Result<std::optional<std::filesystem::path>> pick_folder(const std::string& title) override {
    folder_titles.push_back(title);
    return folder_answer;
  }
  Result<std::optional<std::filesystem::path>> folder_answer =
      std::optional<std::filesystem::path>();
  std::vector<std::string> folder_titles;
};

inline constexpr uint64_t kExtT = 1'765'800'000'000;  // 2025-12-15 12:00 UTC

struct ExtFixture {
  TempDir dir;
  FolderPlatform app{dir.path() / "data"};
  AuthState auth;
  ExtBackupState ext;
  uint64_t now = kExtT;
  EpochClock clock = [this]() -> Result<uint64_t> { return now; };

  ExtFixture() {
    std::filesystem::create_directories(auto_dir());
    std::filesystem::create_directories(drive());
    set_session(auth, SessionUser{"u1", "Ana", "admin"});
  }

  std::filesystem::path data() const { return dir.path() / "data"; }
  std::filesystem::path auto_dir() const { return data() / "backups" / "auto"; }
  // The external folder, and the sub-folder the copies go to.
  std::filesystem::path drive() const { return dir.path() / "pendrive"; }
  std::filesystem::path copies() const { return drive() / "PDV-Tarvo-backup"; }

  // An automatic backup "auto-{ts}.json" holding "text".
  std::filesystem::path put_auto(uint64_t ts, const std::string& text = "{}") {
    std::filesystem::path p = auto_dir() / auto_backup_name(ts);
    BackupFixture::put_file(p, text);
    return p;
  }

  // Points the setting file at "folder" (the drive by default).
  void configure(const std::optional<std::filesystem::path>& folder = std::nullopt) {
    BackupFixture::put_file(data() / "external-backup.json",
                            canonical_text(Json{{"path", folder.value_or(drive()).string()}}));
  }

  ExtBackupStatus status() { return ext_backup_status(ext); }
};

}  // namespace pdv::test

#endif  // PDV_TESTS_HOST_BACKUP_EXT_BACKUP_FIXTURE_H_
