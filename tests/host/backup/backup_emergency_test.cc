// The emergency backup: what the page held when the store broke under the
// running program, and the copies that read the store saying so.
#include "backup/backup_emergency.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "auth/document_commands.h"
#include "backup/backup_fixture.h"
#include "backup/damaged_store.h"
#include "backup/ext_backup_config.h"
#include "backup/restore_first_run.h"
#include "backup/restore_recover.h"
#include "backup/shop_fixture.h"
#include "store/store_damage.h"
#include "util/files.h"

namespace pdv {
namespace {

namespace fs = std::filesystem;
using test::kSales;

// A fixed time makes the emergency file's name predictable: the number appears unchanged in
// emergencia-1765950000000.json.
constexpr uint64_t kDamageAt = 1'765'950'000'000;
// A clock that gives the same milliseconds at each call.
EpochClock at(uint64_t ms) {
  return [ms] { return Result<uint64_t>(ms); };
}

// The shop's document with one more sale, as the page holds it after ringing it up.
std::string with_new_sale() {
  Json doc = parse_json(test::shop_document()).value();
  // Two of p1 at 650 make 1300, the amount added separately in the closing sum. The number kSales
  // + 1 continues the shop's own sales.
  doc["sales"].push_back({{"id", "nova"}, {"number", kSales + 1}, {"total", 1300},
                          {"items", Json::array({{{"productId", "p1"}, {"qty", 2}, {"price", 650}}})}});
  return doc.dump();
}

// Zeroes a page of the sales table under the open connection of "run", then
// commits through another connection, so that "run" reads the file again.
void damage_under(test::Shop& shop) {
  std::unique_ptr<Connection> other = Connection::open(shop.db_file(), 5000).value();
  // Moves what is still in the write-ahead log into the database file and empties the log.
  // Otherwise a page could still be read from the log and the zeroed one in the file would go
  // unnoticed.
  ASSERT_OK(other->exec("PRAGMA wal_checkpoint(TRUNCATE)"));
  test::zero_sales_page(shop.db_file());
  // The commit goes to the kv table, so it does not depend on the sales page just zeroed.
  ASSERT_OK(other->exec("INSERT OR REPLACE INTO kv (key, value) VALUES ('disco', '1')"));
}

// Follows one damaged store from start to end: the save fails, the ordinary copies fail, the
// emergency copy succeeds from the page's text, and that copy is then listed, read and restored.
// The steps share one shop and must run in this order.
TEST(EmergencyBackup, DamageUnderTheRunningStoreKeepsThePagesWork) {
  test::Shop shop;
  test::ProgramRun run(shop.app);
  ASSERT_OK(run.setup);
  set_session(run.auth, SessionUser{"a1", "Dona", "admin"});
  damage_under(shop);

  // The error has to carry both the words for the operator and the SQLite result code; 11 is
  // SQLITE_CORRUPT.
  Result<Json> saved = save_db(run.db, run.auth, with_new_sale());
  ASSERT_FALSE(saved.ok());
  EXPECT_TRUE(saved.error().text().starts_with(std::string(kStoreDamagedSave) + ": "))
      << saved.error().text();
  EXPECT_NE(std::string::npos, saved.error().text().find("(SQLite 11)")) << saved.error().text();
  // The copies read the store: they say why, in the same words' beginning.
  Result<Json> copies[] = {
      write_auto_backup(shop.app, run.db, run.auth, run.ext, {.copy_external = [](const fs::path&) {}}),
      export_backup(shop.app, run.db, run.auth, {}),
  };
  for (const Result<Json>& copy : copies) {
    ASSERT_FALSE(copy.ok());
    EXPECT_TRUE(copy.error().text().starts_with(kStoreDamagedCopy)) << copy.error().text();
  }

  fs::path pen_drive = shop.dir.path() / "pendrive";
  fs::create_directories(pen_drive);
  // The external folder is configured only now, after the ordinary copies failed, so the file
  // compared there comes from the emergency backup.
  ASSERT_OK(write_external_backup_config(shop.app, pen_drive));
  Result<Json> kept = write_emergency_backup(shop.app, run.db, run.auth, run.ext,
                                             {.json = with_new_sale(), .now_ms = at(kDamageAt)});
  ASSERT_OK(kept);
  EXPECT_EQ("emergencia-1765950000000.json", kept.value()["name"]);
  fs::path file = shop.backups() / "emergencia-1765950000000.json";
  EXPECT_EQ(file.string(), kept.value()["path"]);
  Json doc = parse_json(read_text_file(file).value()).value();
  // The additional sale was never saved, so finding it here proves the file was made from the
  // page's text and not from the store.
  ASSERT_EQ(static_cast<size_t>(kSales + 1), doc["sales"].size());
  EXPECT_EQ(test::shop_pin_hash(), doc["users"][0]["pinHash"]) << "the PIN the store keeps";
  EXPECT_EQ(read_text_file(file).value(),
            read_text_file(pen_drive / "PDV-Tarvo-backup" / "emergencia-1765950000000.json").value())
      << "a failing disk may take the data folder with it";

  // Offered first by the list, and restored as any backup.
  Result<Json> list = list_backups(shop.app, run.db, run.auth);
  ASSERT_OK(list);
  EXPECT_EQ("emergencia-1765950000000.json", list.value()[0]["name"]);
  EXPECT_EQ(kSales + 1, list.value()[0]["sales"]);
  Result<Json> text = read_backup(shop.app, run.db, run.auth, "emergencia-1765950000000.json");
  ASSERT_OK(text);
  // The text passes through read_backup, as it would for the page, instead of being taken straight
  // from the file.
  ASSERT_OK(recover_db(shop.app, run.db, run.auth, {.json = text.value().get<std::string>()}));
  EXPECT_FALSE(run.db.damage()) << "the new file is sound";
  Json stored = parse_json(run.db.with([](Connection& c) { return read_document(c); }).value()).value();
  ASSERT_EQ(static_cast<size_t>(kSales + 1), stored["sales"].size());
  int64_t total = 0;
  for (const Json& sale : stored["sales"]) total += sale["total"].get<int64_t>();
  // Sale n of the shop totals 650 times n, so n from 1 to kSales adds up to 650 * kSales * (kSales
  // + 1) / 2. With three sales that would be 3900, and the new one brings it to 5200.
  EXPECT_EQ(650LL * kSales * (kSales + 1) / 2 + 1300, total);
  EXPECT_EQ(test::shop_pin_hash(), db_user_pin_hash(run.db, "a1").value().value_or(""));
}

// The store is sound throughout. Without a session the answer is about the session, and only after
// sign-in about the store, which shows the order of the two checks.
TEST(EmergencyBackup, OnlyForASignedInOperatorOfADamagedStore) {
  test::BackupFixture f;
  f.store(R"({"products":[],"sales":[]})");
  const std::string doc = R"({"products":[],"sales":[{"id":"s1","total":100}]})";
  Result<Json> no_session = write_emergency_backup(f.app, f.db, f.auth, f.ext, {.json = doc});
  ASSERT_FALSE(no_session.ok());
  EXPECT_EQ("Sessão expirada. Entre novamente.", no_session.error().text());
  f.sign_in("operador");
  Result<Json> sound = write_emergency_backup(f.app, f.db, f.auth, f.ext, {.json = doc});
  ASSERT_FALSE(sound.ok());
  EXPECT_EQ(kEmergencyOnlyDamaged, sound.error().text());
  EXPECT_FALSE(fs::exists(f.backups())) << "the store is the source of backups";
}

// A product row that does not parse is enough for the store to count as damaged here, with no page
// of the file harmed.
TEST(EmergencyBackup, RefusesWhatIsNoBackupAndPlantedPins) {
  test::BackupFixture f;
  f.break_store();
  f.sign_in("operador");
  // Both products and sales must be present and be arrays: an object for sales or a null for
  // products is refused like text that is no JSON.
  const char* not_backups[] = {"", "nada", "[]", "{}", R"({"products":[],"sales":{}})",
                               R"({"products":null,"sales":[]})"};
  for (const char* json : not_backups) {
    Result<Json> got = write_emergency_backup(f.app, f.db, f.auth, f.ext, {.json = json});
    ASSERT_FALSE(got.ok()) << json;
    EXPECT_EQ(kNotABackup, got.error().text()) << json;
  }
  // Checked before the accepted call below, which does create the folder.
  EXPECT_FALSE(fs::exists(f.backups()));

  // The page's pin and pinHash are both dropped, and the store has no PIN for u9 to put in their
  // place, so only the id is left. The text is compared exactly: products comes out ahead of sales
  // although it was given second.
  Result<Json> kept = write_emergency_backup(
      f.app, f.db, f.auth, f.ext,
      {.json = R"({"sales":[],"products":[],"users":[{"id":"u9","pin":"1234","pinHash":"$argon2id$x"}]})",
       .now_ms = at(5)});
  ASSERT_OK(kept);
  EXPECT_EQ(R"({"products":[],"sales":[],"users":[{"id":"u9"}]})",
            read_text_file(f.backups() / "emergencia-5.json").value());
}

}  // namespace
}  // namespace pdv
