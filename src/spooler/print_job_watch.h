// Following a print job until it has printed: a job that is moving is
// waited for; one that is held, stopped, makes no progress or stays far
// longer than its size needs is given up.
#ifndef PDV_SPOOLER_PRINT_JOB_WATCH_H_
#define PDV_SPOOLER_PRINT_JOB_WATCH_H_

#include <cstdint>
#include <string>

namespace pdv {

// What the print system says about a job at one moment.
struct JobSample {
  int state = 0;         // the job states of RFC 8011 (3 pending ... 9 completed)
  bool trouble = false;  // the printer reports a condition other than "fine"
  std::string progress;  // counters and messages; any change is progress
};

enum class JobVerdict {
  kWait,     // keep following
  kPrinted,  // completed
  kEnded,    // cancelled or aborted in the print system
  kHeld,     // held: it would wait for someone to release it
  kStopped,  // stopped with its printer
  kStalled,  // no progress, or no answer, for the stall time
  kTooLong,  // moving, but far past what its size needs
};

// Timing of the follow-up. A processing job on a printer with no trouble
// reported is moving (a raw queue reports no byte counts); pending, or
// trouble with nothing changing, runs the stall clock.
struct JobWatchLimits {
  int64_t stall_ms = 5000;
  int64_t total_ms = 60000;  // the ceiling for a moving job
};

class JobWatch {
 public:
  JobWatch(const JobWatchLimits& limits, int64_t start_ms);
  // An answer of the print system at "now_ms".
  JobVerdict on_sample(const JobSample& s, int64_t now_ms);
  // The print system did not answer at "now_ms".
  JobVerdict on_silence(int64_t now_ms);

 private:
  JobVerdict check_clocks(int64_t now_ms) const;

  JobWatchLimits limits_;
  int64_t start_ms_;
  int64_t last_progress_ms_;
  bool seen_ = false;
  JobSample last_;
};

// The ceiling for a job of "bytes": long enough at "min_rate" bytes per
// second, plus three stall times (a stalled job is given up first).
int64_t job_total_ms(size_t bytes, int min_rate, int64_t stall_ms);

}  // namespace pdv

#endif  // PDV_SPOOLER_PRINT_JOB_WATCH_H_
