/*
 * Cuts a count into equal steps, runs the first on the calling thread and joins the helpers before
 * returning.
 */
#include "util/parallel.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace pdv {

void parallel_ranges(size_t count, size_t min_per_thread,
                     const std::function<void(size_t begin, size_t end)>& fn) {
  size_t cores = std::max(1u, std::thread::hardware_concurrency());
  size_t threads = std::min<size_t>({8, cores, count / std::max<size_t>(1, min_per_thread)});
  if (threads <= 1) {
    if (count > 0) fn(0, count);
    return;
  }
  // Rounds up so nothing is left over: 10 items on 3 threads give step 4 and ranges 0-4, 4-8,
  // 8-10.
  size_t step = (count + threads - 1) / threads;
  std::vector<std::thread> helpers;
  helpers.reserve(threads - 1);
  for (size_t t = 1; t < threads; ++t) {
    // Rounding up can use up the count early: 9 items on 8 threads (step 2) leave the last three
    // ranges empty.
    size_t begin = std::min(count, t * step), end = std::min(count, begin + step);
    if (begin >= end) continue;
    try {
      helpers.emplace_back(fn, begin, end);
    } catch (...) {
      fn(begin, end);  // no thread to be had: this one does the range
    }
  }
  fn(0, std::min(count, step));
  for (std::thread& h : helpers) h.join();
}

}  // namespace pdv
