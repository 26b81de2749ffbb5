#include "shell/bench_commands.h"

#include <atomic>

namespace pdv {
namespace {

std::atomic<int64_t> g_longest_gap_us{0};

Result<Json> bench_transfer(CommandContext&, const Args&) { return Json(nullptr); }

Result<Json> bench_stall(CommandContext&, const Args&) {
  return Json(static_cast<double>(g_longest_gap_us.exchange(0)) / 1000.0);
}

}  // namespace

const std::vector<CommandSpec>& bench_command_table() {
  static const std::vector<CommandSpec> table = {
      {"bench_transfer", CommandMode::kSync, {{"json", ArgKind::kText}}, bench_transfer},
      {"bench_stall", CommandMode::kSync, {}, bench_stall},
  };
  return table;
}

void note_main_loop_gap(int64_t gap_us) {
  int64_t seen = g_longest_gap_us.load();
  while (gap_us > seen && !g_longest_gap_us.compare_exchange_weak(seen, gap_us)) {
  }
}

}  // namespace pdv
