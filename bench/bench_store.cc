// Times load_db and save_db on generated shop documents (about 5 MB and
// 50 MB) against a bare simdjson parse of the same text, the yardstick.
#include <chrono>
#include <cstdio>
#include <random>
#include <string>

#include <simdjson.h>

#include "auth/auth_state.h"
#include "auth/document_commands.h"
#include "auth/session.h"
#include "json/json.h"
#include "store/database.h"
#include "store/db_state.h"

namespace pdv {
namespace {

// Record counts for one generated document. The label also ends the name of the run's directory,
// and products must be above 0 because sales and stock moves pick their product with a modulus by
// it.
struct Sizes {
  const char* label;
  int products, sales, clients, moves, audit;
};

std::string id(const char* prefix, int i) { return std::string(prefix) + std::to_string(i); }

// A document shaped like the front end's, members in the order the page
// writes them (not sorted), as JSON.stringify sends it.
std::string make_document(const Sizes& n, int changed_total) {
  using Json = nlohmann::ordered_json;
  // The fixed seed gives the same stock numbers on each call, so two documents of the same sizes
  // differ only in the total passed in.
  std::mt19937 rng(42);
  Json doc;
  doc["settings"] = {{"storeName", "Adega Tarvo"}, {"servicePct", 10}, {"autoBackup", true}};
  doc["counters"] = {{"sale", n.sales}, {"barcode", 0}};
  // An ordered_json object keeps its members in a vector, so adding the next key to doc can move
  // this list and leave the reference dangling. Each list is therefore filled before the next one
  // is added.
  Json& products = doc["products"] = Json::array();
  for (int i = 0; i < n.products; ++i) {
    products.push_back({{"id", id("p", i)}, {"name", "Cerveja Pilsen 350ml lata " + std::to_string(i)},
                        {"barcode", std::to_string(7890000000000LL + i)}, {"category", "Cervejas"},
                        {"brand", "Distribuidora"}, {"price", 450 + i % 900}, {"cost", 300},
                        {"stock", static_cast<int>(rng() % 200)}, {"minStock", 6}, {"isKit", false},
                        {"promo", nullptr}, {"dose", nullptr}});
  }
  Json& clients = doc["clients"] = Json::array();
  for (int i = 0; i < n.clients; ++i) {
    clients.push_back({{"id", id("c", i)}, {"name", "Cliente " + std::to_string(i)},
                       {"phone", "(11) 98765-4321"}, {"address", "Rua das Flores, 123"},
                       {"district", "Centro"}, {"city", "São Paulo/SP"}});
  }
  Json& sales = doc["sales"] = Json::array();
  for (int i = 0; i < n.sales; ++i) {
    Json items = Json::array();
    for (int k = 0; k < 3; ++k) {
      // Sales walk through the catalogue three products at a time and wrap round: with 500
      // products, sale 166 takes p498, p499 and p0.
      items.push_back({{"productId", id("p", (i * 3 + k) % n.products)}, {"name", "Cerveja Pilsen"},
                       {"cost", 300}, {"qty", 1 + k}, {"price", 450}});
    }
    Json payments = Json::array({{{"method", "dinheiro"}, {"amount", 1500}, {"installments", 1}, {"feePct", 0}}});
    if (i % 2) payments.push_back({{"method", "credito"}, {"amount", 1200}, {"installments", 1}, {"feePct", 2.99}, {"days", 30}});
    // 2700 is the three lines at 450 with quantities 1, 2 and 3. Sale 0 alone takes the caller's
    // total, which leaves the two documents of run() one record apart.
    int total = i == 0 ? changed_total : 2700;
    // The LL factor keeps the time in 64 bits: sale 49,999 comes 2,999,940,000 ms after the first,
    // past a 32-bit int.
    sales.push_back({{"id", id("s", i)}, {"number", i + 1}, {"at", 1700000000000LL + i * 60000LL},
                     {"sessionId", "sess1"}, {"items", items}, {"subtotal", 2700}, {"discount", 0},
                     {"fee", 0}, {"service", 0}, {"servicePct", 0}, {"total", total},
                     {"payments", payments}, {"change", 0}, {"delivery", nullptr}, {"clientId", ""},
                     {"userId", "u1"}, {"commissionPct", 0}});
  }
  Json& moves = doc["stockMoves"] = Json::array();
  for (int i = 0; i < n.moves; ++i) {
    // Moves come in pairs half a minute apart: moves 10 and 11 both name s5, and move 10 has that
    // sale's own time.
    moves.push_back({{"id", id("m", i)}, {"productId", id("p", i % n.products)}, {"qty", -1},
                     {"type", "venda"}, {"cost", 300}, {"note", "Venda #" + std::to_string(i / 2)},
                     {"saleId", id("s", i / 2)}, {"at", 1700000000000LL + i * 30000LL}});
  }
  Json& audit = doc["auditLog"] = Json::array();
  for (int i = 0; i < n.audit; ++i) {
    audit.push_back({{"id", id("a", i)}, {"userId", "u1"}, {"name", "Dona"},
                     {"action", "Finalizou a venda #" + std::to_string(i)}, {"at", 1700000000000LL + i}});
  }
  doc["users"] = Json::array({{{"id", "u1"}, {"name", "Dona"}, {"role", "admin"}}});
  return doc.dump();
}

// Returns the fastest run, which sheds delays from the rest of the machine. The effects of fn
// stay, so a step that changes the store must either run once or put back what it changed.
template <typename Fn>
double best_ms(int runs, Fn&& fn) {
  double best = 1e30;
  for (int r = 0; r < runs; ++r) {
    auto t0 = std::chrono::steady_clock::now();
    fn();
    auto t1 = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  return best;
}

// The steps share one store and depend on their order: the first save fills it, and the later
// figures count on it still holding doc's content.
void run(const Sizes& n) {
  std::string doc = make_document(n, 2700);
  std::string changed = make_document(n, 2800);
  std::string dir = "/tmp/pdv-bench-store-" + std::string(n.label);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::filesystem::path path = std::filesystem::path(dir) / "pdv-tarvo.db";
  Db db;
  auto conn = open_database(path);
  if (!conn.ok() || !prepare_database(*conn.value(), dir + "/backups").ok()) return;
  db.put(std::move(conn).value());
  AuthState auth;
  // load_db and save_db both fail without a session. The generated operator has no PIN, which
  // check_admin_kept accepts because this new store has no administrator with one.
  set_session(auth, SessionUser{"u1", "Dona", "admin"});
  double into_empty = best_ms(1, [&] {
    if (!save_db(db, auth, doc).ok()) std::printf("first save failed\n");
  });

  simdjson::dom::parser parser;
  // simdjson needs spare bytes after the text, so it gets this padded copy, made outside the
  // timing.
  simdjson::padded_string padded(doc);
  double yard = best_ms(5, [&] {
    simdjson::dom::element root;
    if (parser.parse(padded).get(root) != simdjson::SUCCESS) std::printf("simdjson failed\n");
  });
  // As at start-up: a new connection, its first load and its first save,
  // which sends back what the load gave (the page's JSON.stringify of the
  // parsed text gives the same bytes).
  // The program does after_load_db once the load's answer has gone, while
  // the page reads it; it is timed on its own.
  double cold_load = 1e30, after_load = 1e30, first_save = 1e30;
  // A connection has only one first load, so each round opens a new one and the minimum is taken
  // across rounds instead of inside best_ms.
  for (int r = 0; r < 3; ++r) {
    db.put(open_database(path).value());
    std::string loaded;
    cold_load = std::min(cold_load, best_ms(1, [&] {
      Result<Json> got = load_db(db, auth);
      if (got.ok()) loaded = got.value().get<std::string>();
    }));
    after_load = std::min(after_load, best_ms(1, [&] { after_load_db(db); }));
    first_save = std::min(first_save, best_ms(1, [&] { (void)save_db(db, auth, loaded); }));
  }
  double load = best_ms(3, [&] { (void)load_db(db, auth); });
  double same = best_ms(3, [&] { (void)save_db(db, auth, doc); });
  // The pair turns sale 0's total to 2800 and back to 2700, so each run starts from doc and both
  // saves carry one changed sale. Half the time is the mean of one save.
  double one = best_ms(3, [&] {
    (void)save_db(db, auth, changed);
    (void)save_db(db, auth, doc);
  }) / 2;
  auto line = [&](const char* what, double ms) {
    std::printf("  %-36s %8.1f ms  %5.1fx\n", what, ms, ms / yard);
  };
  std::printf("%s document: %.1f MB\n", n.label, doc.size() / 1e6);
  std::printf("  %-36s %8.1f ms\n", "simdjson parse (yardstick)", yard);
  line("save_db into an empty store", into_empty);
  line("load_db, first after opening", cold_load);
  line("after that load's answer (no wait)", after_load);
  line("save_db, first after that load", first_save);
  line("load_db", load);
  line("save_db unchanged", same);
  line("save_db one changed sale", one);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace pdv

int main() {
  // The counts are products, sales, clients, moves and audit entries, with two moves for each
  // sale.
  pdv::run({"small", 500, 5000, 200, 10000, 800});
  pdv::run({"large", 5000, 50000, 2000, 100000, 800});
  return 0;
}
