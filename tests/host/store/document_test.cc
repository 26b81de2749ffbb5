/*
 * Tests how one JSON document is split over SQLite tables and put together again as canonical
 * text. Root members that are collections get a table with one row per record, other root members
 * a row in meta, and PINs go as hashes to user_secrets. Most tests save through StoreFixture and
 * then compare the text that loads back, the rows seen through SQL, and the checks the save
 * called, which the fixture lists for the latest save alone. Setting refuse makes such a check
 * fail, to show that a save is taken whole or not at all. The last tests cover the backup export,
 * whole replacement and the mapping of JSON values to columns.
 */
#include "store/document.h"

#include <string>

#include <gtest/gtest.h>

#include "json/canonical_json.h"
#include "store/db_state.h"
#include "store/user_secrets.h"
#include "store_fixture.h"
#include "util/pin_hash.h"

namespace pdv {
namespace {

using test::StoreFixture;

// The eleven collections in key order, without the outer braces, so that a test can insert another
// root member at its sorted place before adding them.
const char kEmptyLists[] =
    R"("auditLog":[],"clients":[],"heldSales":[],"payables":[],"products":[],"receipts":[],)"
    R"("sales":[],"sessions":[],"stockMoves":[],"suppliers":[],"users":[])";

// Ids and times count down: audit_log(1, 3) gives a3, a2, a1.
std::string audit_log(int first, int last) {  // newest first
  std::string out = "[";
  for (int i = last; i >= first; --i) {
    if (i != last) out += ",";
    out += R"({"id":"a)" + std::to_string(i) + R"(","action":"x","at":)" + std::to_string(i) + "}";
  }
  return out + "]";
}

// One string holds kind, key and order of the checks, so a single comparison also catches an extra
// or a repeated call. An empty string means that no check ran.
std::string kinds(const StoreFixture& f) {
  std::string out;
  for (const auto& c : f.calls) out += c.kind + " " + c.key + ";";
  return out;
}

}  // namespace

// Stored rows read back although no root member but the collections was
// ever saved: a store that holds sales is no empty shop.
TEST(ReadDocument, OnlyAStoreWithoutAnyRowHasNoDocument) {
  StoreFixture f;
  // Empty text stands for "no document"; it is not the same as a document whose lists are all
  // empty.
  EXPECT_EQ("", f.load());
  ASSERT_OK(f.conn->exec("INSERT INTO products (id, pos, data) VALUES ('p', 0, '{}')"));
  // The record comes back as its data text, {}: the id column is not merged into it.
  EXPECT_EQ(R"({"auditLog":[],"clients":[],"heldSales":[],"payables":[],"products":[{}],)"
            R"("receipts":[],"sales":[],"sessions":[],"stockMoves":[],"suppliers":[],"users":[]})",
            f.load())
      << "rows without any meta row";
  // A meta row named like a collection must not win over the table, so '[1]' is ignored. The
  // counters text is made canonical on reading: the spaces go, but 2.0 stays 2.0. A PIN or hash
  // left in a user's data is not given out either.
  ASSERT_OK(f.conn->exec(
      "INSERT INTO meta VALUES ('products', '[1]'), ('counters', '{ \"sale\" : 2.0 }');"
      "INSERT INTO users (id, pos, data) VALUES ('u', 0, '{\"id\":\"u\",\"pin\":\"1\",\"pinHash\":\"h\"}')"));
  EXPECT_EQ(R"({"auditLog":[],"clients":[],"counters":{"sale":2.0},"heldSales":[],"payables":[],)"
            R"("products":[{}],"receipts":[],"sales":[],"sessions":[],"stockMoves":[],)"
            R"("suppliers":[],"users":[{"id":"u"}]})",
            f.load());
}

TEST(ReadDocument, FailsOnAStoredTextThatIsNotJson) {
  StoreFixture f;
  ASSERT_OK(f.conn->exec("INSERT INTO meta VALUES ('settings', '{}');"
                         "INSERT INTO sales (id, pos, data) VALUES ('s', 0, '{oops')"));
  Result<std::string> got = read_document(*f.conn);
  ASSERT_FALSE(got.ok());
  // Searching backwards from position 0 can match only at the very start, so this tests the prefix
  // and leaves the parser's own detail open.
  EXPECT_EQ(0u, got.error().text().rfind("JSON inválido: ", 0)) << got.error().text();
}

TEST(WriteDocument, RoundTripsCanonicallyAndAnUnchangedSaveCallsNoCheck) {
  StoreFixture f;
  // The input has spaces, unsorted keys, a null root member, an escaped NUL, negative amounts and
  // a whole number written as 10.0, each of which could be lost on the way through the tables.
  std::string doc =
      R"({ "settings": {"storeName":"Loja","servicePct":10.0}, "counters": {"sale":1,"barcode":0},)"
      R"( "sales": [ {"total":-500,"id":"s1","delivery":null,"items":[{"qty":-1,"price":500}],)"
      R"( "payments":[{"method":"dinheiro","amount":-500,"feePct":2.5}]} ],)"
      R"( "auditLog": [{"id":"b","at":2},{"id":"a","at":1}], "inventory": null, "nul": "a\u0000b" })";
  ASSERT_OK(f.save(doc));
  // Keys are sorted at every depth while lists keep their order. Collections the input did not
  // name come back as [], but inventory, which is no collection, stays null.
  std::string want =
      R"({"auditLog":[{"at":2,"id":"b"},{"at":1,"id":"a"}],"clients":[],"counters":{"barcode":0,"sale":1},)"
      R"("heldSales":[],"inventory":null,"nul":"a\u0000b","payables":[],"products":[],"receipts":[],)"
      R"("sales":[{"delivery":null,"id":"s1","items":[{"price":500,"qty":-1}],)"
      R"("payments":[{"amount":-500,"feePct":2.5,"method":"dinheiro"}],"total":-500}],)"
      R"("sessions":[],"settings":{"servicePct":10.0,"storeName":"Loja"},"stockMoves":[],)"
      R"("suppliers":[],"users":[]})";
  EXPECT_EQ(want, f.load());
  // The list is newest first and pos counts from its end: of two entries, b at index 0 gets pos 1
  // and a gets pos 0.
  EXPECT_EQ(1, f.count("SELECT pos FROM audit_log WHERE id = 'b'")) << "newest has the highest pos";
  EXPECT_EQ("2.5", f.text("SELECT fee_pct FROM sale_payments"));

  ASSERT_OK(f.save(f.load()));
  EXPECT_EQ("", kinds(f));
  ASSERT_OK(f.save(
      R"({"nul":"a\u0000b","inventory":null,"auditLog":[{"at":2,"id":"b"},{"id":"a","at":1}],)"
      R"("counters":{"barcode":0,"sale":1},"settings":{"storeName":"Loja","servicePct":10.0},)"
      R"("sales":[{"total":-500,"payments":[{"feePct":2.5,"method":"dinheiro","amount":-500}],)"
      R"("items":[{"price":500,"qty":-1}],"id":"s1","delivery":null}]})"));
  EXPECT_EQ("", kinds(f)) << "shuffled keys are the same document";
  // Only servicePct differs from the save before, so neither the sale nor the log entries may
  // cause a call.
  ASSERT_OK(f.save(R"({"nul":"a\u0000b","inventory":null,"auditLog":[{"at":2,"id":"b"},{"id":"a","at":1}],)"
                   R"("counters":{"barcode":0,"sale":1},"settings":{"storeName":"Loja","servicePct":10},)"
                   R"("sales":[{"total":-500,"payments":[{"feePct":2.5,"method":"dinheiro","amount":-500}],)"
                   R"("items":[{"price":500,"qty":-1}],"id":"s1","delivery":null}]})"));
  EXPECT_EQ("change meta:settings;", kinds(f)) << "10 and 10.0 are different numbers";
}

TEST(WriteDocument, AuditLogKeepsPlacesAsEntriesArriveInFront) {
  StoreFixture f;
  ASSERT_OK(f.save(R"({"settings":{},"auditLog":)" + audit_log(1, 800) + "}"));
  ASSERT_OK(f.save(R"({"settings":{},"auditLog":)" + audit_log(1, 801) + "}"));
  EXPECT_EQ("insert auditLog;", kinds(f));
  // With pos counted from the oldest entry, a1 to a800 hold 0 to 799 and the new one takes 800.
  // Counting from the front would move all 800 old rows at each new entry.
  EXPECT_EQ(800, f.count("SELECT pos FROM audit_log WHERE id = 'a801'"));
  // Entry a802 arrives while a1 and a2 fall out, so a3 goes from pos 2 to pos 0. Such moves change
  // a row's place but not its record, and call no check.
  ASSERT_OK(f.save(R"({"settings":{},"auditLog":)" + audit_log(3, 802) + "}"));
  EXPECT_EQ("insert auditLog;delete auditLog;delete auditLog;", kinds(f))
      << "the cut drops the oldest, the rest only move";
  EXPECT_EQ(0, f.count("SELECT pos FROM audit_log WHERE id = 'a3'"));
  EXPECT_EQ(R"({"action":"x","at":802,"id":"a802"})",
            canonical_text(parse_json(f.load()).value()["auditLog"][0]));
}

TEST(WriteDocument, RowIdsForDuplicateAndMissingIds) {
  StoreFixture f;
  // A row id must be unique and not empty even if the record's own id is not. A missing, empty or
  // non-text id becomes __row plus the index, and a repeated one gets #dup plus the index. The
  // last record's id equals the one just made for index 7, so it is taken as a repeat too and
  // becomes a#dup7#dup8.
  ASSERT_OK(f.save(
      R"({"settings":{},"products":[{"id":"x"},{"id":"y"},{"id":"a"},{"name":"no id"},)"
      R"({"id":""},{"id":"a"},{"id":5},{"id":"a"},{"id":"a#dup7"}]})"));
  std::string ids;
  Result<Statement> stmt = f.conn->prepare("SELECT id FROM products ORDER BY pos");
  while (stmt.value().step().value()) ids += stmt.value().column_text(0) + " ";
  EXPECT_EQ("x y a __row3 __row4 a#dup5 __row6 a#dup7 a#dup7#dup8 ", ids);
}

TEST(WriteDocument, InsertingInTheMiddleChecksOnlyTheNewRecord) {
  StoreFixture f;
  ASSERT_OK(f.save(R"({"settings":{},"products":[{"id":"a"},{"id":"b"},{"id":"c"}]})"));
  // Record n takes index 1, which moves b to 2 and c to 3. Records are matched by id and not by
  // place; otherwise b and c would count as changed.
  ASSERT_OK(f.save(R"({"settings":{},"products":[{"id":"a"},{"id":"n"},{"id":"b"},{"id":"c"}]})"));
  EXPECT_EQ("insert products;", kinds(f));
  EXPECT_EQ(3, f.count("SELECT pos FROM products WHERE id = 'c'"));
}

TEST(WriteDocument, ColumnsAndLines) {
  StoreFixture f;
  ASSERT_OK(f.save(
      R"({"settings":{},"products":[{"id":"p","price":"10","isKit":true,"stock":-2,"cost":1.5}],)"
      R"("sales":[{"id":"s","items":[{"productId":"p","qty":2},7],"payments":[]}]})"));
  // A text in a number column is stored as SQL null instead of being converted. The data column
  // still holds "10", so the document loses nothing.
  EXPECT_EQ("<null>", f.text("SELECT price FROM products"));
  EXPECT_EQ("1", f.text("SELECT is_kit FROM products"));
  EXPECT_EQ("-2", f.text("SELECT stock FROM products"));
  EXPECT_EQ("1.5", f.text("SELECT cost FROM products"));
  EXPECT_NE(std::string::npos, f.text("SELECT data FROM products").find(R"("price":"10")"));
  EXPECT_EQ(2, f.count("SELECT COUNT(*) FROM sale_items"));
  EXPECT_EQ("<null>", f.text("SELECT product_id FROM sale_items WHERE line = 1"));
  // The sale is saved again without the items member, which must clear its old lines just as an
  // empty list would.
  ASSERT_OK(f.save(R"({"settings":{},"products":[{"id":"p","price":"10","isKit":true,"stock":-2,)"
                   R"("cost":1.5}],"sales":[{"id":"s"}]})"));
  EXPECT_EQ(0, f.count("SELECT COUNT(*) FROM sale_items")) << "a sale without items keeps no lines";
}

TEST(WriteDocument, MalformedDocumentsChangeNothing) {
  StoreFixture f;
  ASSERT_OK(f.save(R"({"settings":{"a":1},"products":[{"id":"p"}]})"));
  std::string before = f.load();
  // Several cases pair a valid products list with a broken sales list. Product p would be deleted,
  // or replaced by q, if the products were written before the sales had been examined. The last
  // case nests 100000 lists, far beyond the 128 levels the message allows.
  struct {
    std::string doc;
    const char* want;  // the whole text, or a prefix ending in ": "
  } cases[] = {
      {"{\"settings\":", "JSON inválido: "},
      {"[1]", "a raiz do banco deveria ser um objeto"},
      {R"({"products":[],"sales":"x"})", "'sales' deveria ser uma lista"},
      {R"({"products":[],"sales":[1]})", "'sales'[0] deveria ser um objeto"},
      {R"({"products":[{"id":"q"}],"sales":[{"id":"s"},[]]})", "'sales'[1] deveria ser um objeto"},
      {R"({"x":)" + std::string(100000, '[') + std::string(100000, ']') + "}",
       "JSON inválido: aninhamento acima de 128 níveis (registro 1 de x)"},
  };
  for (const auto& c : cases) {
    Status s = f.save(c.doc);
    ASSERT_FALSE(s.ok()) << c.want;
    std::string want = c.want;
    // "JSON inválido: " ends in a colon and a space and is matched as a prefix; the nesting
    // message ends in a bracket and must match whole.
    if (want.ends_with(": ")) {
      EXPECT_EQ(0u, s.error().text().rfind(want, 0)) << s.error().text();
    } else {
      EXPECT_EQ(want, s.error().text());
    }
    // All cases share one store, so comparing after each one shows which document left something
    // behind.
    EXPECT_EQ(before, f.load()) << c.want;
  }
}

// An emoji cut by a text cap leaves half of its pair in one record; that
// save, and every one after it, used to be refused whole.
TEST(WriteDocument, ALoneSurrogateIsStoredAsReplacementAndLaterSavesGoOn) {
  // U+FFFD, the Unicode replacement character, in UTF-8.
  const std::string fffd = "\xEF\xBF\xBD";
  struct {
    const char* how;
    std::string note;  // as the page's text holds it
  } cases[] = {
      {"escaped high", R"(Sangria \ud83d)"},
      {"escaped low", R"(\ude00 troco)"},
      {"raw high", "Sangria \xED\xA0\xBD"},
      {"raw low", "\xED\xB8\x80 troco"},
  };
  for (const auto& c : cases) {
    StoreFixture f;
    // The note sits once deep inside a session's moves and once directly in a client, so the
    // replacement has to work at both depths.
    std::string first = R"({"settings":{},"sessions":[{"id":"c1","moves":[{"note":")" + c.note +
                        R"("}]}],"clients":[{"id":"k1","name":"Ana )" + c.note + R"("}]})";
    ASSERT_OK(f.save(first)) << c.how;
    std::string stored = f.text("SELECT data FROM cash_sessions WHERE id = 'c1'");
    EXPECT_NE(std::string::npos, stored.find(fffd)) << c.how << ": " << stored;
    EXPECT_NE(std::string::npos, f.text("SELECT data FROM clients WHERE id = 'k1'").find(fffd)) << c.how;
    // The page sends the same text again with the next sale.
    std::string second = first;
    // Inserts before the closing brace. The text still holds the lone half while the store holds
    // U+FFFD, so the page's copy and the stored one differ when this save arrives.
    second.insert(second.size() - 1, R"(,"sales":[{"id":"v1","total":1500}])");
    ASSERT_OK(f.save(second)) << c.how;
    EXPECT_EQ(1, f.count("SELECT COUNT(*) FROM sales WHERE id = 'v1'")) << c.how;
    // Canonicalizing parses the text again, so this fails if any stored part is not valid JSON or
    // not yet in canonical form.
    EXPECT_EQ(f.load(), canonicalize_json(f.load()).value()) << c.how << ": what is stored is sound";
  }
}

TEST(WriteDocument, ARefusalRollsTheWholeSaveBack) {
  StoreFixture f;
  ASSERT_OK(f.save(R"({"settings":{},"receipts":[{"id":"r1"},{"id":"r2"}]})"));
  std::string before = f.load();
  f.refuse = {"meta:counters"};
  // Checks for collection rows come before those for meta rows, so the refusal of counters arrives
  // after the product and both receipts have been dealt with.
  Status s = f.save(R"({"settings":{},"products":[{"id":"new"}],"counters":{"sale":1}})");
  ASSERT_FALSE(s.ok());
  EXPECT_EQ("recusado: meta:counters", s.error().text());
  EXPECT_EQ(before, f.load()) << "the product insert and receipt deletions are undone";
  f.refuse = {};
  // A collection missing from the document counts as empty, hence the two deletions. No deletion
  // of a product is listed, which shows that the refused insert left no row.
  ASSERT_OK(f.save(R"({"settings":{}})"));
  EXPECT_EQ("delete receipts;delete receipts;", kinds(f));
}

TEST(WriteDocument, PinsGoToUserSecretsOnly) {
  StoreFixture f;
  // The second user has no id under which a hash could be kept, so that PIN is dropped and only
  // one userSecrets check runs.
  ASSERT_OK(f.save(R"({"settings":{},"users":[{"id":"u1","name":"Ana","pin":"123456"},)"
                   R"({"name":"sem id","pin":"999999"}]})"));
  EXPECT_EQ("insert users;insert users;insert meta:settings;insert userSecrets;", kinds(f));
  // The check for a secret gets the user's id alone, never the PIN or its hash.
  EXPECT_EQ(R"({"id":"u1"})", f.calls.back().new_text);
  std::string hash = f.text("SELECT pin_hash FROM user_secrets WHERE id = 'u1'");
  EXPECT_TRUE(verify_pin_hash(hash, "123456"));
  EXPECT_EQ(1, f.count("SELECT COUNT(*) FROM user_secrets"));
  EXPECT_EQ(R"({"id":"u1","name":"Ana"})", f.text("SELECT data FROM users WHERE id = 'u1'"));

  ASSERT_OK(f.save(R"({"settings":{},"users":[{"id":"u1","name":"Ana","pinHash":")" + hash +
                   R"("},{"name":"sem id"}]})"));
  EXPECT_EQ("", kinds(f)) << "the stored hash sent back is no change";

  // Puts the end of the real hash, from the first dollar sign at or after index 30, behind
  // parameters that ask for 4194304 KiB, or 4 GiB, of memory. Such a hash must neither replace the
  // stored one nor clear it.
  std::string planted = "$argon2id$v=19$m=4194304,t=2,p=1" + hash.substr(hash.find("$", 30));
  ASSERT_OK(f.save(R"({"settings":{},"users":[{"id":"u1","name":"Ana","pinHash":")" + planted +
                   R"("},{"name":"sem id"}]})"));
  EXPECT_EQ("", kinds(f)) << "an out-of-bounds hash is no hash";
  EXPECT_EQ(hash, f.text("SELECT pin_hash FROM user_secrets WHERE id = 'u1'"));

  ASSERT_OK(f.save(R"({"settings":{},"users":[{"name":"sem id"}]})"));
  EXPECT_EQ(0, f.count("SELECT COUNT(*) FROM user_secrets")) << "a removed operator loses the PIN";
}

TEST(WriteDocument, ARefusedPinIsNeverStored) {
  StoreFixture f;
  // The secret is checked after the user row, so the refusal has to take back that row as well.
  f.refuse = {"userSecrets"};
  Status s = f.save(R"({"settings":{},"users":[{"id":"u1","pin":"123456"}]})");
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(0, f.count("SELECT COUNT(*) FROM users"));
  EXPECT_EQ(0, f.count("SELECT COUNT(*) FROM user_secrets"));
}

TEST(ExportDocumentWithPins, OnlyStoredHashesReachTheBackup) {
  StoreFixture f;
  ASSERT_OK(store_pin_hash(*f.conn, "u1", "$argon2id$stored"));
  // For u1 the typed PIN gives way to the stored hash. Nothing is stored for u2, so both its pin
  // and the hash it brought are removed, while the 5, no object, passes unchanged.
  Result<std::string> got = export_document_with_pins(
      *f.conn, R"({"users":[{"id":"u1","pin":"123456"},{"id":"u2","pinHash":"$argon2id$planted",)"
               R"("pin":"1"},5],"z":1})");
  ASSERT_OK(got);
  EXPECT_EQ(R"({"users":[{"id":"u1","pinHash":"$argon2id$stored"},{"id":"u2"},5],"z":1})",
            got.value());
  // A users member that is no list is kept as it is, yet the keys are still sorted.
  EXPECT_EQ(R"({"a":1,"users":"x"})", export_document_with_pins(*f.conn, R"({"users":"x","a":1})").value());
  EXPECT_FALSE(export_document_with_pins(*f.conn, "{").ok());
}

TEST(ReplaceDocument, ABadDocumentLeavesTheStoreAsItWas) {
  Db db;
  StoreFixture f;
  ASSERT_OK(f.save(R"({"settings":{"a":1},"products":[{"id":"p"}]})"));
  // This table is not part of the document; its row shows below whether a replacement clears it as
  // well.
  ASSERT_OK(f.conn->exec("INSERT INTO recovery_key VALUES (1, 'h')"));
  // The connection now belongs to db, so from here on the store is reached through db.with and not
  // through the fixture.
  db.put(std::move(f.conn));
  auto load = [&] { return db.with([](Connection& c) { return read_document(c); }).value(); };
  std::string before = load();
  Status bad = replace_document(db, std::string(R"({"sales":"x"})"));
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ("'sales' deveria ser uma lista", bad.error().text());
  EXPECT_EQ(before, load());
  ASSERT_OK(replace_document(db, std::string(R"({"counters":{"sale":3}})")));
  std::string want(kEmptyLists);
  // Canonical order puts counters between clients and heldSales. Neither settings nor product p
  // may show up, because a replacement does not merge with the old content.
  want.insert(want.find(R"("heldSales")"), R"("counters":{"sale":3},)");
  EXPECT_EQ("{" + want + "}", load());
  EXPECT_EQ(0, db.with([](Connection& c) {
                   return c.query_int64("SELECT COUNT(*) FROM recovery_key");
                 }).value());
  // Blank text is a valid replacement, unlike broken JSON: it empties the store, which then reads
  // as having no document.
  ASSERT_OK(replace_document(db, std::string("  \n")));
  EXPECT_EQ("", load());
  EXPECT_OK(db_readable(db));
  Db empty;
  EXPECT_EQ("Banco de dados indisponível.", db_readable(empty).error().text());
}

TEST(JsonToSqlValue, ByColumnKind) {
  // SqlValue() is SQL null, the answer to every value that does not fit the column kind; nothing
  // is converted, so "5" is no number and 1 is no boolean. 9223372036854775807 is the largest
  // int64_t, and one more becomes a double. 1e2 is a double too, though its value is whole.
  struct {
    const char* json;  // null: the member is missing
    ColumnKind kind;
    SqlValue want;
  } cases[] = {
      {R"("a")", ColumnKind::kText, std::string("a")},
      {"5", ColumnKind::kText, SqlValue()},
      {nullptr, ColumnKind::kText, SqlValue()},
      {"-5", ColumnKind::kNumber, int64_t{-5}},
      {"9223372036854775807", ColumnKind::kNumber, int64_t{9223372036854775807}},
      {"9223372036854775808", ColumnKind::kNumber, 9223372036854775808.0},
      {"2.5", ColumnKind::kNumber, 2.5},
      {"1e2", ColumnKind::kNumber, 100.0},
      {R"("5")", ColumnKind::kNumber, SqlValue()},
      {"true", ColumnKind::kNumber, SqlValue()},
      {"null", ColumnKind::kNumber, SqlValue()},
      {"true", ColumnKind::kBool, int64_t{1}},
      {"false", ColumnKind::kBool, int64_t{0}},
      {"1", ColumnKind::kBool, SqlValue()},
  };
  for (const auto& c : cases) {
    Json v = c.json != nullptr ? parse_json(c.json).value() : Json();
    // A missing member is passed as a null pointer, whereas the JSON null above is a real value;
    // both must end as SQL null.
    EXPECT_EQ(c.want, json_to_sql_value(c.json != nullptr ? &v : nullptr, c.kind))
        << (c.json ? c.json : "missing");
  }
  // The arguments are the first number and the count, so 4 and 3 give ?4 to ?6.
  EXPECT_EQ("?4, ?5, ?6", sql_placeholders(4, 3));
  EXPECT_EQ("", sql_placeholders(1, 0));
}

}  // namespace pdv
