/*
 * Reads the system clock and rejects a negative count, which the cast to uint64_t would turn into
 * a huge time.
 */
#include "util/epoch_clock.h"

#include <chrono>

namespace pdv {

Result<uint64_t> system_epoch_ms() {
  auto since = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  if (since.count() < 0) return Error::Internal(kClockBefore1970);
  return static_cast<uint64_t>(since.count());
}

}  // namespace pdv
