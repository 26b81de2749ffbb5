// The program killed (SIGKILL) at random moments of a recovery and of an
// automatic backup: the next start finds one whole state and no leftovers.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "backup/backup_files.h"
#include "backup/damaged_store.h"
#include "backup/restore_recover.h"
#include "backup/restore_safety_copy.h"
#include "backup/shop_fixture.h"
#include "store/fresh_store.h"
#include "util/files.h"

namespace pdv {
namespace {

namespace fs = std::filesystem;
using test::ProgramRun;
using test::Shop;

constexpr int kRounds = 30;

// Runs "work" in a child process and kills it after "delay" (or lets it
// finish first). Returns whether the child was killed before it ended.
bool run_and_kill(const std::function<void()>& work, std::chrono::microseconds delay) {
  pid_t child = ::fork();
  if (child == 0) {
    work();
    ::_exit(0);
  }
  auto deadline = std::chrono::steady_clock::now() + delay;
  int status = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    if (::waitpid(child, &status, WNOHANG) == child) return false;
    ::usleep(200);
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, &status, 0);
  return WIFSIGNALED(status);
}

// Files no start may leave: cut-off writes, half-built or unfinished new stores.
std::vector<std::string> leftovers(const fs::path& data) {
  std::vector<std::string> found;
  for (const auto& e : fs::recursive_directory_iterator(data)) {
    std::string name = e.path().filename().string();
    if (name.ends_with(".tmp") || name.find("pdv-tarvo-novo") != std::string::npos) {
      found.push_back(e.path().string());
    }
  }
  return found;
}

size_t safety_copies(const fs::path& backups) {
  size_t n = 0;
  for (const auto& e : fs::directory_iterator(backups)) {
    if (safety_copy_ts(e.path().filename().string())) ++n;
  }
  return n;
}

std::chrono::microseconds time_of(const std::function<void()>& work) {
  auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                start);
}

TEST(KillDuringRecovery, TheNextStartHoldsOneWholeStateAndNoLeftovers) {
  Shop shop;
  std::string backup;
  {
    ProgramRun run(shop.app);
    set_session(run.auth, SessionUser{"a1", "Dona", "admin"});
    backup = Shop::newest_backup(run);
  }
  test::zero_sales_page(shop.db_file());
  fs::path damaged = shop.dir.path() / "damaged.db";
  fs::copy_file(shop.db_file(), damaged);
  auto recover = [&] {
    ProgramRun run(shop.app);
    Result<Json> done = recover_db(shop.app, run.db, run.auth, {.json = backup});
    (void)done;
  };
  auto put_damage_back = [&] {
    remove_store_file(shop.db_file());
    fs::copy_file(damaged, shop.db_file());
  };
  // One recovery to the end, to know how long a whole one takes.
  std::chrono::microseconds whole = time_of([&] {
    ASSERT_FALSE(run_and_kill(recover, std::chrono::seconds(30)));
  });
  put_damage_back();

  std::mt19937 random(18);
  int recovered = 0;
  for (int round = 0; round < kRounds; ++round) {
    std::uniform_int_distribution<int64_t> when(0, whole.count());
    run_and_kill(recover, std::chrono::microseconds(when(random)));
    {
      ProgramRun next(shop.app);
      ASSERT_OK(next.setup) << "round " << round;
      EXPECT_EQ(std::vector<std::string>{}, leftovers(shop.data())) << "round " << round;
      EXPECT_LE(safety_copies(shop.backups()), kKeepSafetyCopies) << "round " << round;
      if (next.db.has_connection()) {
        // Recovered: the whole backup, nothing of a half-built file.
        ++recovered;
        test::expect_whole_shop(next.db);
      } else {
        // Not yet: the damaged file as it was, still offered for recovery.
        EXPECT_EQ(read_whole_file(damaged).value(), read_whole_file(shop.db_file()).value())
            << "round " << round;
      }
    }
    put_damage_back();
  }
  RecordProperty("recovered_rounds", recovered);
}

TEST(KillDuringAutoBackup, TheNextStartCleansCutOffFilesAndKeepsEveryWholeBackup) {
  Shop shop;
  fs::path folder = shop.backups() / "auto";
  uint64_t clock = 1'766'000'000'000;
  // Each call stores one more product and backs it up a minute later.
  auto backups = [&] {
    ProgramRun run(shop.app);
    set_session(run.auth, SessionUser{"a1", "Dona", "admin"});
    for (int i = 0; i < 20; ++i) {
      clock += 60'000;
      Json doc = parse_json(test::shop_document()).value();
      doc["products"].push_back({{"id", "n" + std::to_string(clock)}, {"price", 100}});
      std::string text = canonical_text(doc);
      (void)run.db.with([&](Connection& c) { return write_document(c, text, allow_all); });
      uint64_t at = clock;
      (void)write_auto_backup(shop.app, run.db, run.auth, run.ext,
                              {.now_ms = [at] { return Result<uint64_t>(at); },
                               .monotonic_ms = [at] { return at; },
                               .copy_external = [](const fs::path&) {}});
    }
  };
  std::chrono::microseconds whole = time_of([&] { ASSERT_FALSE(run_and_kill(backups, std::chrono::seconds(60))); });
  std::mt19937 random(7);
  for (int round = 0; round < kRounds; ++round) {
    clock += 30 * 60'000;
    std::uniform_int_distribution<int64_t> when(0, whole.count());
    run_and_kill(backups, std::chrono::microseconds(when(random)));
    ProgramRun next(shop.app);
    ASSERT_OK(next.setup) << "round " << round;
    EXPECT_EQ(std::vector<std::string>{}, leftovers(shop.data())) << "round " << round;
    Result<std::string> stored = next.db.with([](Connection& c) { return read_document(c); });
    ASSERT_OK(stored) << "round " << round;
    EXPECT_EQ(static_cast<size_t>(test::kSales), parse_json(stored.value()).value()["sales"].size());
    for (const AutoBackupFile& file : list_auto_backups(folder)) {
      Result<Json> doc = parse_json(read_whole_file(file.path).value());
      ASSERT_OK(doc) << file.path;
      EXPECT_EQ(static_cast<size_t>(test::kSales), doc.value()["sales"].size()) << file.path;
    }
  }
}

}  // namespace
}  // namespace pdv
