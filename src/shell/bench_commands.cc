/*
 * Keeps the longest main-loop gap and busy time and hands them out on request. The loop's ticker
 * raises two shared atomics, and reading them through bench_stall sets them back to zero.
 */
#include "shell/bench_commands.h"

#include <atomic>

namespace pdv {
namespace {

std::atomic<int64_t> g_longest_gap_us{0};
std::atomic<int64_t> g_longest_busy_us{0};

Result<Json> bench_transfer(CommandContext&, const Args&) { return Json(nullptr); }

Result<Json> bench_stall(CommandContext&, const Args&) {
  // Reading and clearing are one atomic step, so a value noted meanwhile is not lost. 2500
  // microseconds are answered as 2.5.
  return Json{{"gap", static_cast<double>(g_longest_gap_us.exchange(0)) / 1000.0},
              {"busy", static_cast<double>(g_longest_busy_us.exchange(0)) / 1000.0}};
}

void note_longest(std::atomic<int64_t>& longest, int64_t us) {
  int64_t seen = longest.load();
  // A failed exchange reloads "seen", so the loop ends once "us" is stored or a value at least as
  // large is already there.
  while (us > seen && !longest.compare_exchange_weak(seen, us)) {
  }
}

}  // namespace

const std::vector<CommandSpec>& bench_command_table() {
  static const std::vector<CommandSpec> table = {
      {"bench_transfer", CommandMode::kSync, {{"json", ArgKind::kText}}, bench_transfer},
      {"bench_stall", CommandMode::kSync, {}, bench_stall},
  };
  return table;
}

void note_main_loop_gap(int64_t gap_us, int64_t busy_us) {
  note_longest(g_longest_gap_us, gap_us);
  note_longest(g_longest_busy_us, busy_us);
}

}  // namespace pdv
