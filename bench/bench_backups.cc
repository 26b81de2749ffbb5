// Lists the 35 backups of a shop of three years (100,000 sales, about 50 MB
// each) through the real dispatcher and command thread, while a save is
// sent right after the listing: how long the listing takes and how long the
// save waits before the command thread takes it up. Once with the backups
// as the program writes them (with their sidecars), once as an older
// version left them (no sidecar: the summaries are made that one time).
// Then a folder of 2,000 small backups, some damaged and a third without a
// summary: the first listing and a later one.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>

#include "auth/document_commands.h"
#include "auth/session.h"
#include "backup/backup_files.h"
#include "backup/backup_sidecar.h"
#include "lib/command_table.h"
#include "lib/host_core.h"
#include "lib/worker_pool.h"
#include "platform/platform.h"
#include "store/database.h"
#include "store/document.h"
#include "util/files.h"

namespace pdv {
namespace {

constexpr int kSales = 100'000;
constexpr int kBackups = 35;
constexpr uint64_t kDay = 86'400'000;
constexpr uint64_t kNow = 1'765'800'000'000;

class BenchPlatform : public Platform {
 public:
  explicit BenchPlatform(std::filesystem::path dir) : dir_(std::move(dir)) {}
  Result<std::filesystem::path> data_dir() override { return dir_; }
  void show_error_box(const std::string&, const std::string&) override {}
  bool request_exit(int) override { return false; }

 private:
  std::filesystem::path dir_;
};

// Three years of sales of three lines each, as the page stores them.
std::string shop_document() {
  std::string doc = R"({"products":[)";
  for (int i = 0; i < 2000; ++i) {
    if (i) doc += ',';
    doc += R"({"id":"p)" + std::to_string(i) + R"(","name":"Cerveja Pilsen 350ml )" +
           std::to_string(i) + R"(","price":)" + std::to_string(450 + i % 900) +
           R"(,"cost":300,"stock":80,"barcode":")" + std::to_string(7890000000000LL + i) + "\"}";
  }
  doc += R"(],"sales":[)";
  for (int i = 0; i < kSales; ++i) {
    if (i) doc += ',';
    std::string p = std::to_string(i % 2000);
    doc += R"({"id":"s)" + std::to_string(i) + R"(","number":)" + std::to_string(i + 1) +
           R"(,"at":)" + std::to_string(kNow - 3 * 365 * kDay + i * 946'080ULL) +
           R"(,"items":[{"productId":"p)" + p + R"(","name":"Cerveja Pilsen","qty":1,"price":450,"cost":300},)"
           R"({"productId":"p)" + p + R"(","name":"Gelo","qty":2,"price":800,"cost":400}],)"
           R"("subtotal":2050,"discount":0,"total":2050,"payments":[{"method":"dinheiro","amount":2050}],)"
           R"("sessionId":"cs1","userId":"u1","change":0})";
  }
  doc += R"(],"settings":{"storeName":"Adega Tarvo"},"users":[{"id":"u1","name":"Dona","role":"admin"}]})";
  return doc;
}

// The 35 files of three years: 23 automatic, 12 manual, a month apart.
void write_backups(const std::filesystem::path& backups, const std::string& text, bool sidecars) {
  std::filesystem::create_directories(backups / kAutoBackupFolder);
  for (int i = 0; i < kBackups; ++i) {
    uint64_t ts = kNow - static_cast<uint64_t>(i) * 30 * kDay;
    std::filesystem::path file = i < 23 ? backups / kAutoBackupFolder / auto_backup_name(ts)
                                        : backups / manual_backup_name(ts);
    if (sidecars) {
      (void)write_backup_file(file, text);
    } else {
      (void)write_whole_file(file, text);
      std::filesystem::remove(sidecar_path(file));
    }
  }
}

double ms_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

constexpr int kManyFiles = 2000;

// A folder of years of small backups: kManyFiles files of a few sales, a
// third without a summary beside them (older versions), one in ten damaged.
void write_many_small_backups(const std::filesystem::path& backups) {
  std::filesystem::create_directories(backups / kAutoBackupFolder);
  for (int i = 0; i < kManyFiles; ++i) {
    uint64_t ts = kNow - static_cast<uint64_t>(i) * 3'600'000;
    std::filesystem::path file = backups / kAutoBackupFolder / auto_backup_name(ts);
    std::string text = R"({"products":[],"sales":[{"id":"s1"},{"id":"s2"}],"settings":{}})";
    if (i % 10 == 3) text.resize(text.size() / 2);
    if (i % 3 == 0) {
      (void)write_whole_file(file, text);
    } else {
      (void)write_backup_file(file, text);
    }
  }
}

struct Figures {
  double listing = 0;
  // From the save's sending to its answer.
  double save = 0;
  size_t listed = 0;
};

// Sends save_db alone to the command thread: the time to its answer.
double save_alone(HostCore& core, const std::string& doc) {
  WorkerPool command_thread(1);
  std::mutex mu;
  std::condition_variable cv;
  bool answered = false;
  auto sent = std::chrono::steady_clock::now();
  double took = 0;
  command_thread.post([&] {
    core.dispatcher.dispatch_command({"save_db", Json{{"json", doc}}, "main", [&](Result<Json>) {
                                        std::lock_guard<std::mutex> lock(mu);
                                        took = ms_since(sent);
                                        answered = true;
                                        cv.notify_all();
                                      }});
  });
  std::unique_lock<std::mutex> lock(mu);
  cv.wait(lock, [&] { return answered; });
  return took;
}

// Sends list_backups and, 5 ms later, save_db, both as the window does: to
// the one command thread, which runs the synchronous commands in order.
Figures list_while_saving(HostCore& core, const std::string& doc) {
  WorkerPool command_thread(1);
  std::mutex mu;
  std::condition_variable cv;
  int answered = 0;
  Figures f;
  auto t0 = std::chrono::steady_clock::now();
  command_thread.post([&] {
    core.dispatcher.dispatch_command({"list_backups", Json::object(), "main", [&](Result<Json> r) {
                                        std::lock_guard<std::mutex> lock(mu);
                                        f.listing = ms_since(t0);
                                        f.listed = r.ok() ? r.value().size() : 0;
                                        ++answered;
                                        cv.notify_all();
                                      }});
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  auto sent = std::chrono::steady_clock::now();
  command_thread.post([&] {
    core.dispatcher.dispatch_command({"save_db", Json{{"json", doc}}, "main", [&](Result<Json>) {
                                        std::lock_guard<std::mutex> lock(mu);
                                        f.save = ms_since(sent);
                                        ++answered;
                                        cv.notify_all();
                                      }});
  });
  std::unique_lock<std::mutex> lock(mu);
  cv.wait(lock, [&] { return answered == 2; });
  return f;
}

void row(const char* what, double figure, double goal) {
  std::printf("  %-74s %9.1f ms   goal %6.0f ms   %5.2fx\n", what, figure, goal, figure / goal);
}

}  // namespace
}  // namespace pdv

int main() {
  using namespace pdv;
  std::filesystem::path dir = "/tmp/pdv-bench-backups";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  BenchPlatform app(dir);
  HostCore core(app);
  auto conn = open_database(dir / "pdv-tarvo.db");
  if (!conn.ok() || !prepare_database(*conn.value(), dir / "backups").ok()) return 1;
  core.db.put(std::move(conn).value());
  set_session(core.auth, SessionUser{"u1", "Dona", "admin"});
  std::string doc = shop_document();
  if (!save_db(core.db, core.auth, doc).ok()) return 1;
  std::string text = core.db.with([](Connection& c) { return read_document_with_pins(c); }).value();
  std::printf("35 backups of %d sales, %.1f MB each\n", kSales, text.size() / 1e6);

  double alone = 1e30;
  for (int i = 0; i < 3; ++i) alone = std::min(alone, save_alone(core, doc));
  // What the listing adds to a save sent while it runs.
  auto waited = [alone](const Figures& f) { return std::max(0.0, f.save - alone); };
  write_backups(dir / "backups", text, false);
  Figures legacy = list_while_saving(core, doc);
  write_backups(dir / "backups", text, true);
  Figures sealed = list_while_saving(core, doc);
  Figures again = list_while_saving(core, doc);
  if (sealed.listed != kBackups || legacy.listed != kBackups) {
    std::printf("listing gave %zu and %zu entries\n", legacy.listed, sealed.listed);
    return 1;
  }
  std::printf("  %-74s %9s      %s\n", "", "figure", "goal        ratio");
  row("listing 35 backups of a 100,000-sale shop", std::max(sealed.listing, again.listing), 500);
  row("a save sent meanwhile: its wait (answer time less the same save alone)",
      std::max(waited(sealed), waited(again)), 50);
  row("the same, during the one listing that makes summaries for older files", waited(legacy), 50);
  std::printf("  %-74s %9.1f ms   (once, on a worker; the save alone: %.1f ms)\n",
              "that first listing of 35 backups without summaries", legacy.listing, alone);

  std::filesystem::remove_all(dir / "backups");
  write_many_small_backups(dir / "backups");
  Figures many_first = list_while_saving(core, doc);
  Figures many = list_while_saving(core, doc);
  if (many_first.listed != kManyFiles || many.listed != kManyFiles) {
    std::printf("listing gave %zu and %zu of %d entries\n", many_first.listed, many.listed,
                kManyFiles);
    return 1;
  }
  row("listing 2,000 small backups, the first time (a third get their summaries)",
      many_first.listing, 2000);
  row("listing them again", many.listing, 500);
  std::filesystem::remove_all(dir);
  return 0;
}
