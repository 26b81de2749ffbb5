// Commands of the bridge benchmark, answered by the shell itself and only
// when it runs with PDV_BENCH=1. They stand in for the whole-document save
// until the store's save command exists.
#ifndef PDV_SHELL_BENCH_COMMANDS_H_
#define PDV_SHELL_BENCH_COMMANDS_H_

#include <atomic>
#include <cstdint>
#include <string>

#include "util/json.h"
#include "util/result.h"

namespace pdv {

bool is_bench_command(const std::string& name);

// "bench_save" {json}: parses the document text as the save would, answers
// null. "bench_stall": the longest gap between main-loop ticks since the
// last call, in milliseconds, and starts a new measure.
Result<Json> run_bench_command(const std::string& name, const Json& args,
                               std::atomic<int64_t>& longest_gap_us);

}  // namespace pdv

#endif  // PDV_SHELL_BENCH_COMMANDS_H_
