// Commands of the bridge benchmark, answered only when the program runs
// with PDV_BENCH=1, through a dispatcher of their own.
#ifndef PDV_SHELL_BENCH_COMMANDS_H_
#define PDV_SHELL_BENCH_COMMANDS_H_

#include <cstdint>
#include <vector>

#include "lib/command.h"

namespace pdv {

// "bench_transfer" {json: text}: carries a document's text as save_db
// does and answers null without looking at it. "bench_stall": the longest
// main-loop block since the last call, in milliseconds, as {gap, busy}, and
// starts a new measure: "gap" is the longest time between two ticks,
// "busy" the most processor time the main thread used between two ticks
// (the gap less any wait for a processor on a loaded machine).
const std::vector<CommandSpec>& bench_command_table();

// Called by the main loop's ticker with the time since its last tick and
// the main thread's processor time in it.
void note_main_loop_gap(int64_t gap_us, int64_t busy_us);

}  // namespace pdv

#endif  // PDV_SHELL_BENCH_COMMANDS_H_
