// The wall clock in milliseconds since 1970-01-01 UTC, replaceable in tests.
#ifndef PDV_UTIL_EPOCH_CLOCK_H_
#define PDV_UTIL_EPOCH_CLOCK_H_

#include <cstdint>
#include <functional>

#include "util/result.h"

namespace pdv {

// A source of the present time in epoch milliseconds.
using EpochClock = std::function<Result<uint64_t>()>;

// The system clock. Fails with kClockBefore1970 when it is set before
// 1970-01-01 UTC.
Result<uint64_t> system_epoch_ms();

inline constexpr char kClockBefore1970[] = "Relógio do sistema anterior a 1970.";

}  // namespace pdv

#endif  // PDV_UTIL_EPOCH_CLOCK_H_
