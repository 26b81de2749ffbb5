/*
 * Judges a job from samples passed in by the caller. Completed, ended, held and stopped states
 * decide at once; otherwise the time since the last progress and the time since the start do.
 * Silence never counts as progress, so it ends in a verdict too.
 */
#include "spooler/print_job_watch.h"

namespace pdv {
namespace {

constexpr int kHeld = 4;
constexpr int kProcessing = 5;
constexpr int kStopped = 6;
constexpr int kCanceled = 7;
constexpr int kAborted = 8;
constexpr int kCompleted = 9;

}  // namespace

JobWatch::JobWatch(const JobWatchLimits& limits, int64_t start_ms)
    : limits_(limits), start_ms_(start_ms), last_progress_ms_(start_ms) {}

JobVerdict JobWatch::on_sample(const JobSample& s, int64_t now_ms) {
  switch (s.state) {
    case kCompleted:
      return JobVerdict::kPrinted;
    case kCanceled:
    case kAborted:
      return JobVerdict::kEnded;
    case kHeld:
      return JobVerdict::kHeld;
    case kStopped:
      return JobVerdict::kStopped;
    default:
      break;
  }
  bool changed = !seen_ || s.state != last_.state || s.trouble != last_.trouble ||
                 s.progress != last_.progress;
  // Moving restarts the stall clock even when nothing changed, so total_ms is what limits such a
  // job.
  bool moving = s.state == kProcessing && !s.trouble;
  if (changed || moving) last_progress_ms_ = now_ms;
  seen_ = true;
  last_ = s;
  return check_clocks(now_ms);
}

JobVerdict JobWatch::on_silence(int64_t now_ms) { return check_clocks(now_ms); }

JobVerdict JobWatch::check_clocks(int64_t now_ms) const {
  if (now_ms - last_progress_ms_ >= limits_.stall_ms) return JobVerdict::kStalled;
  if (now_ms - start_ms_ >= limits_.total_ms) return JobVerdict::kTooLong;
  return JobVerdict::kWait;
}

// 10000 bytes at 1000 per second with a 5000 ms stall give 10000 + 15000 = 25000 ms. A rate of
// zero or less counts as 1, which avoids dividing by zero.
int64_t job_total_ms(size_t bytes, int min_rate, int64_t stall_ms) {
  int rate = min_rate > 0 ? min_rate : 1;
  return static_cast<int64_t>(bytes) * 1000 / rate + 3 * stall_ms;
}

}  // namespace pdv
