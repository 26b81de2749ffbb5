// The damage mark comes from SQLite's own codes and from the host's check
// of the file, never from a text: no id, name or note of the shop's data
// marks a sound store damaged, and without damage nothing that works
// without a session replaces the store or sets the administrator's PIN.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "auth/document_commands.h"
#include "auth/login_commands.h"
#include "backup/backup_emergency.h"
#include "backup/damaged_store.h"
#include "backup/restore_first_run.h"
#include "backup/restore_recover.h"
#include "backup/shop_fixture.h"
#include "store/store_damage.h"

namespace pdv {
namespace {

using test::ProgramRun;
using test::Shop;

// Texts that look like the damage's own, put where the shop's data goes.
const std::vector<std::string> kLookalikes = {
    "c1 (SQLite 11)", "c1 (SQLite 26)", "c1 (SQLite 267)", "c1 (SQLITE_CORRUPT)",
    "o arquivo do banco de dados está danificado (SQLite 11)",
    "O banco de dados está danificado e não grava mais: (SQLite 11)",
    "(SQLite 11)",
};

std::string client(const std::string& id) {
  return canonical_text(Json{{"id", id}, {"name", id}, {"notes", id}});
}

// What an operator (or a page script) may send with the text "t" as an id,
// a name or a note; each answer is whatever it is, only the mark counts.
void send_everywhere(ProgramRun& run, const std::string& t) {
  const std::string c = client(t);
  // The same id twice, and put and deleted in one change set.
  (void)save_changes(run.db, run.auth, {"{\"clients\":[" + c + "," + c + "]}",
                                        R"({"n":{"clients":2},"at":{"clients":[0,1]}})"});
  (void)save_changes(run.db, run.auth, {"{\"clients\":[" + c + "]}",
                                        canonical_text(Json{{"n", {{"clients", 1}}},
                                                            {"at", {{"clients", {0}}}},
                                                            {"del", {{"clients", {t}}}}})});
  // A whole document, as an import saves it, with the text as a name.
  Result<std::string> doc = run.db.with([](Connection& conn) { return read_document(conn); });
  ASSERT_OK(doc);
  Json whole = parse_json(doc.value()).value();
  whole["clients"] = Json::array({parse_json(c).value()});
  (void)save_changes(run.db, run.auth, {canonical_text(whole), "{}", true});
  whole["sales"] = t;
  (void)save_db(run.db, run.auth, canonical_text(whole));
  (void)restore_first_run(run.db, canonical_text(whole));
  (void)login(run.db, run.auth, {t, "135790"});
  (void)write_emergency_backup(run.app, run.db, run.auth, run.ext, {.json = c});
}

TEST(DamageMark, NoTextOfTheShopMarksASoundStoreDamaged) {
  Shop shop;
  for (const std::string& t : kLookalikes) {
    ProgramRun run(shop.app);
    ASSERT_OK(run.setup);
    for (const char* role : {"operador", "gerente", "admin"}) {
      set_session(run.auth, SessionUser{"o1", "Op", role});
      send_everywhere(run, t);
      EXPECT_FALSE(run.db.damage()) << t << " as " << role;
    }
    EXPECT_EQ(Json("readable"), store_state(run.db).value()) << t;

    // Nobody signed in: the sessionless ways in stay shut.
    set_session(run.auth, std::nullopt);
    Result<Json> recovered = recover_db(shop.app, run.db, run.auth,
                                        {.json = test::shop_document()});
    ASSERT_FALSE(recovered.ok()) << t;
    EXPECT_EQ(kRecoverOnlyUnreadable, recovered.error().text());
    Result<Json> pin = setup_first_pin(run.db, run.auth, {"a1", "999999"});
    ASSERT_FALSE(pin.ok()) << t;
    EXPECT_EQ("Não é possível definir o PIN por aqui. Peça ao administrador.", pin.error().text());
    EXPECT_EQ(kSessionExpired, list_backups(shop.app, run.db, run.auth).error().text());

    // The administrator's PIN and the sales are as they were.
    EXPECT_OK(login(run.db, run.auth, {"a1", "135790"})) << t;
    test::expect_whole_shop(run.db);
  }
}

// A mark the file does not bear out lets nothing through and goes; one it
// does (a zeroed page met while the program runs) opens the recovery.
TEST(DamageMark, TheFileItselfConfirmsTheMark) {
  Shop shop;
  {
    ProgramRun run(shop.app);
    run.db.note_damage("danificado (SQLite 11)");
    EXPECT_FALSE(store_damage_confirmed(run.db));
    EXPECT_FALSE(run.db.damage()) << "a sound file loses the mark";
    EXPECT_EQ(kRecoverOnlyUnreadable,
              recover_db(shop.app, run.db, run.auth, {.json = std::nullopt}).error().text());
  }
  test::zero_sales_page(shop.db_file());
  ProgramRun run(shop.app);
  ASSERT_OK(run.setup);
  EXPECT_EQ(Json("damaged"), store_state(run.db).value());
  EXPECT_TRUE(store_damage_confirmed(run.db));
}

}  // namespace
}  // namespace pdv
