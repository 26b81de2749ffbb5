// A shop with a few hundred sales in a real data folder, its automatic
// backup, and one run of the program after another on that folder.
#ifndef PDV_TESTS_HOST_BACKUP_SHOP_FIXTURE_H_
#define PDV_TESTS_HOST_BACKUP_SHOP_FIXTURE_H_

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "auth/auth_state.h"
#include "auth/session.h"
#include "backup/backup_fixture.h"
#include "backup/backup_read.h"
#include "backup/backup_write.h"
#include "backup/ext_backup_state.h"
#include "json/json.h"
#include "lib/setup.h"
#include "store/db_state.h"
#include "store/document.h"
#include "store/user_secrets.h"
#include "testutil.h"
#include "util/pin_hash.h"

namespace pdv::test {

namespace fs = std::filesystem;

constexpr int kSales = 400;
constexpr uint64_t kBackupAt = 1'765'800'000'000;

// A shop with "kSales" sales (enough for the sales table to span many
// pages), one administrator and her stored PIN.
// The administrator's stored PIN hash, made once.
inline const std::string& shop_pin_hash() {
  static const std::string hash = hash_pin("135790").value();
  return hash;
}

inline std::string shop_document() {
  Json doc = {{"products", Json::array({{{"id", "p1"}, {"name", "Cerveja"}, {"price", 650}}})},
              {"settings", {{"storeName", "Adega"}}},
              {"users", Json::array({{{"id", "a1"}, {"name", "Dona"}, {"role", "admin"}}})}};
  Json sales = Json::array();
  for (int i = 1; i <= kSales; ++i) {
    sales.push_back({{"id", "s" + std::to_string(i)},
                     {"number", i},
                     {"total", 650 * i},
                     {"at", 1'765'000'000'000 + i * 60'000},
                     {"items", Json::array({{{"productId", "p1"}, {"qty", i}, {"price", 650},
                                             {"name", "Cerveja Lata 350 ml gelada"}}})}});
  }
  doc["sales"] = sales;
  return canonical_text(doc);
}

// One run of the program on the same data folder: set-up, then commands.
struct ProgramRun {
  FakePlatform& app;
  Db db;
  AuthState auth;
  ExtBackupState ext;
  Status setup;
  explicit ProgramRun(FakePlatform& a) : app(a), setup(run_setup(app, db)) {}
};

struct Shop {
  test::TempDir dir;
  FakePlatform app{dir.path() / "data"};
  fs::path data() const { return dir.path() / "data"; }
  fs::path db_file() const { return data() / "pdv-tarvo.db"; }
  fs::path backups() const { return data() / "backups"; }

  // Stores the shop and writes its automatic backup, then ends the run.
  Shop() {
    ProgramRun run(app);
    EXPECT_OK(run.setup);
    EXPECT_OK(run.db.with([](Connection& c) { return write_document(c, shop_document(), allow_all); }));
    EXPECT_OK(run.db.with([](Connection& c) { return store_pin_hash(c, "a1", shop_pin_hash()); }));
    set_session(run.auth, SessionUser{"a1", "Dona", "admin"});
    EXPECT_OK(write_auto_backup(app, run.db, run.auth, run.ext,
                                {.now_ms = [] { return Result<uint64_t>(kBackupAt); },
                                 .copy_external = [](const fs::path&) {}}));
  }

  // The text of the newest backup the store offers, as the page gets it.
  static std::string newest_backup(ProgramRun& run) {
    Result<Json> list = list_backups(run.app, run.db, run.auth);
    EXPECT_OK(list);
    if (!list.ok() || list.value().empty()) return "";
    std::string name = list.value()[0]["name"];
    EXPECT_EQ(kSales, list.value()[0]["sales"]) << name;
    Result<Json> text = read_backup(run.app, run.db, run.auth, name);
    EXPECT_OK(text);
    return text.ok() ? text.value().get<std::string>() : "";
  }
};

// Every sale of the backup is there, with its figures, and the file is sound.
inline void expect_whole_shop(Db& db) {
  Result<std::string> doc = db.with([](Connection& c) { return read_document(c); });
  ASSERT_OK(doc);
  Json stored = parse_json(doc.value()).value();
  ASSERT_EQ(static_cast<size_t>(kSales), stored["sales"].size());
  int64_t total = 0;
  for (const Json& sale : stored["sales"]) total += sale["total"].get<int64_t>();
  EXPECT_EQ(650LL * kSales * (kSales + 1) / 2, total);
  EXPECT_EQ(shop_pin_hash(), db_user_pin_hash(db, "a1").value().value_or("")) << "the PIN travels along";
  Result<std::string> check = db.with([](Connection& c) -> Result<std::string> {
    Result<Statement> s = c.prepare("PRAGMA integrity_check");
    if (!s.ok()) return s.error();
    if (!s.value().step().value()) return std::string();
    return s.value().column_text(0);
  });
  ASSERT_OK(check);
  EXPECT_EQ("ok", check.value());
}

}  // namespace pdv::test

#endif  // PDV_TESTS_HOST_BACKUP_SHOP_FIXTURE_H_
