// A whole shop's document stored into an empty store (a restore, an import,
// the first save): rows, lines and indexes as a row-by-row save leaves
// them, one transaction whatever the check answers, the first save after a
// load that finds nothing to write, and the rollback journal a large fill
// runs under, with the store back in WAL mode after it.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "store/database.h"
#include "store/fill_journal.h"
#include "store/sqlite.h"
#include "store_fixture.h"
#include "testutil.h"

namespace pdv::test {
namespace {

// "count" sales of two items and one payment each, and a product per sale,
// as the page writes them (members not in key order).
std::string shop(int count, int changed_total = 900) {
  Json doc = Json::object();
  Json products = Json::array(), sales = Json::array();
  for (int i = 0; i < count; ++i) {
    products.push_back({{"name", "Cerveja " + std::to_string(i)}, {"id", "p" + std::to_string(i)},
                        {"barcode", std::to_string(7890000000000LL + i)}, {"price", 450 + i}});
    Json items = Json::array({{{"productId", "p" + std::to_string(i)}, {"qty", 2}, {"price", 450}},
                              {{"productId", "p0"}, {"qty", 1}, {"price", 0}}});
    sales.push_back({{"id", "s" + std::to_string(i)}, {"at", 1700000000000LL + i * 60000LL},
                     {"total", i == 7 ? changed_total : 900}, {"items", items},
                     {"payments", Json::array({{{"method", "dinheiro"}, {"amount", 900}}})}});
  }
  doc["products"] = products;
  doc["sales"] = sales;
  doc["settings"] = {{"storeName", "Adega"}};
  return doc.dump();
}

// Every row of the business and line tables, and the index list, in a
// fixed order: what two stores must share to hold the same data.
std::string contents(Connection& conn) {
  std::string out;
  for (const char* sql : {"SELECT id || ' ' || pos || ' ' || data FROM products ORDER BY id",
                          "SELECT id || ' ' || pos || ' ' || at || ' ' || total FROM sales ORDER BY id",
                          "SELECT sale_id || ' ' || line || ' ' || product_id || ' ' || qty FROM sale_items "
                          "ORDER BY sale_id, line",
                          "SELECT sale_id || ' ' || method || ' ' || amount FROM sale_payments ORDER BY sale_id",
                          "SELECT name || ' ' || tbl_name FROM sqlite_master WHERE type = 'index' AND "
                          "name LIKE 'idx_%' ORDER BY name"}) {
    Result<Statement> stmt = conn.prepare(sql);
    while (stmt.value().step().value()) out += stmt.value().column_text(0) + "\n";
  }
  return out;
}

TEST(BulkStore, FillsAStoreThatHeldFewRowsAsARowByRowSaveDoes) {
  // Past one batch of rows and past the size from which indexes are built
  // at the end; the reference store gets the same rows in two saves, the
  // second adding as many rows as its tables hold, one by one.
  const int n = 2500;
  StoreFixture by_row;
  ASSERT_OK(by_row.save(shop(n / 2)));
  ASSERT_OK(by_row.save(shop(n)));
  for (int held : {0, 10, n / 5}) {
    SCOPED_TRACE(held);
    StoreFixture bulk;
    if (held > 0) ASSERT_OK(bulk.save(shop(held)));
    ASSERT_OK(bulk.save(shop(n)));
    EXPECT_EQ(contents(*by_row.conn), contents(*bulk.conn));
    EXPECT_EQ(bulk.count("SELECT COUNT(*) FROM sale_items"), 2 * n);
    EXPECT_EQ(bulk.load(), by_row.load());
    // Every index holds exactly its table's rows.
    EXPECT_EQ("ok", bulk.text("PRAGMA integrity_check"));
    // The indexes are there and used: a look-up by time goes through one.
    Result<Statement> plan =
        bulk.conn->prepare("EXPLAIN QUERY PLAN SELECT id FROM sales WHERE at = 1700000060000");
    ASSERT_TRUE(plan.value().step().value());
    EXPECT_NE(plan.value().column_text(3).find("idx_sales_at"), std::string::npos) << plan.value().column_text(3);
  }
}

TEST(BulkStore, ARefusalLateInTheFillLeavesTheStoreAsItWas) {
  StoreFixture f;
  ASSERT_TRUE(f.save(shop(3)).ok());
  // A store that held nothing of its sales before, refused at the 1,700th.
  StoreFixture empty;
  std::vector<std::string> seen;
  SaveCheck refuse_late = [&seen](const std::string& key, const std::optional<Json>&,
                                  const std::optional<Json>& new_value) -> Status {
    if (key == "sales" && new_value) seen.push_back(text_member(*new_value, "id"));
    if (key == "sales" && new_value && text_member(*new_value, "id") == "s1699") {
      return Error::Denied("recusado: s1699");
    }
    return Status::Ok();
  };
  std::string before = contents(*empty.conn);
  Status saved = write_document(*empty.conn, shop(2500), refuse_late);
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error().text(), "recusado: s1699");
  EXPECT_EQ(contents(*empty.conn), before);
  EXPECT_EQ(empty.count("SELECT COUNT(*) FROM products"), 0);
  // The check met the sales one by one in document order, up to the refusal.
  ASSERT_EQ(seen.size(), 1700u);
  for (size_t i = 0; i < seen.size(); ++i) ASSERT_EQ(seen[i], "s" + std::to_string(i));
  // The same connection then stores the document once the check allows it.
  ASSERT_TRUE(write_document(*empty.conn, shop(2500), allow_all).ok());
  EXPECT_EQ(contents(*empty.conn), [] {
    StoreFixture ref;
    EXPECT_TRUE(ref.save(shop(2500)).ok());
    return contents(*ref.conn);
  }());
}

TEST(BulkStore, TheFirstSaveAfterALoadOfANewConnectionWritesOnlyWhatChanged) {
  StoreFixture f;
  ASSERT_TRUE(f.save(shop(1200)).ok());
  f.conn = open_database(f.dir.path() / "pdv-tarvo.db").value();
  std::string loaded = f.load();
  int64_t changes = f.conn->total_changes();
  ASSERT_TRUE(f.save(loaded).ok());
  EXPECT_TRUE(f.calls.empty());
  EXPECT_EQ(f.conn->total_changes(), changes);
  // One sale changed in the loaded text: only that row and its lines.
  Json doc = parse_json(loaded).value();
  doc["sales"][7]["total"] = 950;
  ASSERT_TRUE(f.save(doc.dump()).ok());
  ASSERT_EQ(f.calls.size(), 1u);
  EXPECT_EQ(f.calls[0].key, "sales");
  EXPECT_EQ(f.text("SELECT total FROM sales WHERE id = 's7'"), "950");
  // The row, its three lines deleted and written again, and the count of
  // the store's changes.
  EXPECT_EQ(f.conn->total_changes() - changes, 1 + 3 + 3 + 1);
}

TEST(BulkStore, ACheckOfKindsOnlyMeetsTheSameChangesAndLeavesTheSameStore) {
  // A fill, a change, then deletions and a refusal late in a fill.
  StoreFixture values, kinds;
  auto save_kinds = [&kinds](const std::string& text) {
    kinds.calls.clear();
    return write_document(*kinds.conn, text, kinds.recorder(), CheckReads::kKindsOnly);
  };
  auto kinds_of = [](const std::vector<CheckCall>& calls) {
    std::vector<std::string> out;
    for (const CheckCall& c : calls) out.push_back(c.key + " " + c.kind);
    return out;
  };
  for (const std::string& text : {shop(2500), shop(2500, 950), shop(1200)}) {
    ASSERT_OK(values.save(text));
    ASSERT_OK(save_kinds(text));
    EXPECT_EQ(kinds_of(values.calls), kinds_of(kinds.calls));
    for (const CheckCall& c : kinds.calls) {
      if (c.kind != "delete" && c.key != "meta:settings") {
        ASSERT_EQ("{}", c.new_text) << c.key;
      }
    }
    EXPECT_EQ(contents(*values.conn), contents(*kinds.conn));
    EXPECT_EQ(values.load(), kinds.load());
  }
  StoreFixture empty;
  empty.refuse = {"sales"};
  std::string before = contents(*empty.conn);
  Status saved = write_document(*empty.conn, shop(2500), empty.recorder(), CheckReads::kKindsOnly);
  EXPECT_EQ("recusado: sales", saved.error().text());
  EXPECT_EQ(contents(*empty.conn), before);
}

TEST(BulkStore, AFillGivesBackThePageCacheItHadWhetherItLandsOrNot) {
  StoreFixture f;
  ASSERT_OK(f.conn->exec("PRAGMA cache_size = -3000"));
  f.refuse = {"sales"};
  EXPECT_FALSE(f.save(shop(1500)).ok());
  EXPECT_EQ(-3000, f.count("PRAGMA cache_size"));
  f.refuse.clear();
  ASSERT_OK(f.save(shop(1500)));
  EXPECT_EQ(-3000, f.count("PRAGMA cache_size"));
}

// A document past the size from which a fill runs under the rollback
// journal.
const std::string& large_shop() {
  static const std::string text = [] {
    int n = 2000;
    while (shop(n).size() < kFillJournalBytes + (kFillJournalBytes >> 3)) n += n / 2;
    return shop(n);
  }();
  return text;
}

uintmax_t size_of(const std::filesystem::path& file) {
  std::error_code ec;
  uintmax_t size = std::filesystem::file_size(file, ec);
  return ec ? 0 : size;
}

struct FillCase {
  const char* name;
  // The page's load came first, so the save knows the store is empty;
  // otherwise (a restore into a new connection) it counts the rows.
  bool loaded;
  // Another connection has the file open for reading during the save: the
  // journal cannot be switched, and the fill runs in WAL mode.
  bool other_reader;
  // The check refuses a sale: nothing of the fill stays.
  bool refused;
  // Sales (and products) the store held before.
  int held = 0;
};

TEST(BulkStore, ALargeFillLandsOrRollsBackWholeAndLeavesTheStoreInWalMode) {
  StoreFixture reference;
  ASSERT_OK(write_document(*reference.conn, large_shop(), allow_all, CheckReads::kKindsOnly));
  const std::string stored = contents(*reference.conn);
  for (const FillCase& c : {FillCase{"after a load", true, false, false},
                            FillCase{"new connection", false, false, false},
                            FillCase{"another connection reading", true, true, false},
                            FillCase{"refused", true, false, true},
                            FillCase{"a store holding a few sales", true, false, false, 300}}) {
    SCOPED_TRACE(c.name);
    StoreFixture f;
    const std::filesystem::path file = f.dir.path() / "pdv-tarvo.db";
    if (c.held > 0) ASSERT_OK(f.save(shop(c.held)));
    if (c.loaded) f.load();
    std::unique_ptr<Connection> reader;
    if (c.other_reader) {
      reader = open_database(file).value();
      ASSERT_OK(reader->exec("BEGIN"));
      ASSERT_EQ(0, reader->query_int64("SELECT COUNT(*) FROM sales").value());
    }
    const std::string before = contents(*f.conn);
    f.refuse = {c.refused ? "sales" : "none"};
    Status saved = write_document(*f.conn, large_shop(), f.recorder(), CheckReads::kKindsOnly);
    EXPECT_EQ(saved.ok(), !c.refused);
    EXPECT_EQ(contents(*f.conn), c.refused ? before : stored);
    EXPECT_EQ("wal", f.text("PRAGMA journal_mode"));
    EXPECT_FALSE(std::filesystem::exists(file.string() + "-journal"));
    if (!c.other_reader && !c.refused) {
      // Written once, into the file: the log holds none of it.
      EXPECT_LT(size_of(file.string() + "-wal"), large_shop().size() / 4);
    }
    if (reader) {
      // The reader still sees the store as its transaction began.
      EXPECT_EQ(0, reader->query_int64("SELECT COUNT(*) FROM sales").value());
      ASSERT_OK(reader->exec("COMMIT"));
      EXPECT_EQ(c.refused ? 0 : reference.count("SELECT COUNT(*) FROM sales"),
                reader->query_int64("SELECT COUNT(*) FROM sales").value());
    }
    // A connection opened afresh reads what the save left.
    f.conn.reset();
    f.conn = open_database(file).value();
    EXPECT_EQ(contents(*f.conn), c.refused ? before : stored);
  }
}

TEST(BulkStore, AStoreLeftOutOfWalModeIsPutBackByTheNextSave) {
  StoreFixture f;
  ASSERT_OK(f.save(shop(3)));
  ASSERT_OK(f.conn->exec("PRAGMA journal_mode = DELETE"));
  ASSERT_EQ("delete", f.text("PRAGMA journal_mode"));
  ASSERT_OK(f.save(shop(4)));
  EXPECT_EQ("wal", f.text("PRAGMA journal_mode"));
  EXPECT_EQ(4, f.count("SELECT COUNT(*) FROM sales"));
}

}  // namespace
}  // namespace pdv::test
