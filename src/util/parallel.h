// Splits independent work over the machine's cores.
#ifndef PDV_UTIL_PARALLEL_H_
#define PDV_UTIL_PARALLEL_H_

#include <cstddef>
#include <functional>

namespace pdv {

// Calls "fn(begin, end)" over consecutive ranges that together cover
// [0, count), on up to eight threads (the caller's among them), and returns
// when all are done. Small counts (below "min_per_thread" per thread) run
// on the caller's thread alone. "fn" must not throw.
void parallel_ranges(size_t count, size_t min_per_thread,
                     const std::function<void(size_t begin, size_t end)>& fn);

}  // namespace pdv

#endif  // PDV_UTIL_PARALLEL_H_
