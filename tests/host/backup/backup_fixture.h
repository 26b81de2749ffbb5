// A data folder with a prepared database, a session and a platform whose
// open-file dialog gives a canned answer, for the backup tests.
#ifndef PDV_TESTS_HOST_BACKUP_BACKUP_FIXTURE_H_
#define PDV_TESTS_HOST_BACKUP_BACKUP_FIXTURE_H_

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "auth/auth_state.h"
#include "auth/session.h"
#include "backup/ext_backup_state.h"
#include "platform/platform.h"
#include "store/database.h"
#include "store/db_state.h"
#include "store/document.h"
#include "store/user_secrets.h"
#include "testutil.h"
#include "util/files.h"

namespace pdv::test {

// Stands in for the real platform without opening a window. Its members are public so that a test
// can change the answers between calls.
class FakePlatform : public Platform {
 public:
  explicit FakePlatform(std::filesystem::path data) : data_(std::move(data)) {}
  Result<std::filesystem::path> data_dir() override {
    // Emptying data_ makes this fail, which is how tests reach the error path of a computer
    // without a data folder.
    if (!data_) return Error::NotFound("sem pasta pessoal");
    return *data_;
  }
  void show_error_box(const std::string&, const std::string&) override {}
  bool request_exit(int) override { return false; }
  Result<std::optional<std::filesystem::path>> pick_file(
      const std::string& title, const std::string& filter_name,
      const std::vector<std::string>& patterns) override {
    // One entry per call, so the size of picks also tells whether the dialog was opened at all.
    // Only the first pattern is kept.
    picks.push_back(title + "|" + filter_name + "|" + (patterns.empty() ? "" : patterns[0]));
    return pick_answer;
  }

  std::optional<std::filesystem::path> data_;
  // What the dialog answers, and what it was asked ("title|filter|pattern").
  Result<std::optional<std::filesystem::path>> pick_answer = std::optional<std::filesystem::path>();
  std::vector<std::string> picks;
};

// The order of the members matters: app takes its path from dir, so dir must be built first.
// Members are destroyed in reverse, so db is gone before the folder it lives in.
struct BackupFixture {
  TempDir dir;
  FakePlatform app{dir.path() / "data"};
  Db db;
  AuthState auth;
  ExtBackupState ext;

  // Opens and prepares the database before handing it to db, so no test sees one without its
  // tables. The check is an EXPECT because gtest's ASSERT macros return from the function, which a
  // constructor does not allow.
  BackupFixture() {
    std::filesystem::create_directories(data());
    std::unique_ptr<Connection> conn = open_database(data() / "pdv-tarvo.db").value();
    EXPECT_TRUE(prepare_database(*conn, data() / "backups").ok());
    db.put(std::move(conn));
  }

  std::filesystem::path data() const { return dir.path() / "data"; }
  // Only a path: the constructor does not leave this folder behind, and tests rely on that to show
  // that a refused command wrote nothing.
  std::filesystem::path backups() const { return data() / "backups"; }
  std::filesystem::path auto_dir() const { return backups() / "auto"; }

  // Sets the session directly, so u1 need not exist in the store or have a PIN.
  void sign_in(const std::string& role) { set_session(auth, SessionUser{"u1", "Ana", role}); }

  // Stores "doc" as the business document, every change allowed.
  void store(const std::string& doc) {
    Status s = db.with([&](Connection& c) { return write_document(c, doc, allow_all); });
    // A failed ASSERT leaves only this helper; the calling test goes on with the failure recorded.
    ASSERT_TRUE(s.ok()) << s.error().text();
  }

  // Takes a finished hash, not a PIN, and records it for the user id.
  void store_pin(const std::string& id, const std::string& hash) {
    Status s = db.with([&](Connection& c) { return store_pin_hash(c, id, hash); });
    ASSERT_TRUE(s.ok()) << s.error().text();
  }

  // A stored product row that no longer parses: the store cannot be read.
  void break_store() {
    // Stores a product first, since the UPDATE below needs a row to spoil; on an empty table it
    // would succeed and damage nothing.
    store(R"({"products":[{"id":"p1"}],"settings":{}})");
    Status s = db.with([](Connection& c) { return c.exec("UPDATE products SET data = '{'"); });
    ASSERT_TRUE(s.ok()) << s.error().text();
  }

  // Makes the parent folders too, so a test can place a file in auto_dir() without preparing it.
  static void put_file(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    ASSERT_TRUE(write_whole_file(path, text).ok()) << path;
  }

  // Looks one level deep and includes folders. A directory iterator promises no order, so the
  // names are sorted to be comparable.
  static std::vector<std::string> names_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

}  // namespace pdv::test

#endif  // PDV_TESTS_HOST_BACKUP_BACKUP_FIXTURE_H_
