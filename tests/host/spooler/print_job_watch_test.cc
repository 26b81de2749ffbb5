// Following a job: what counts as moving, and when it is given up. A long
// receipt used to be cancelled after a fixed few seconds while it printed.
#include "spooler/print_job_watch.h"

#include <vector>

#include <gtest/gtest.h>

namespace pdv {
namespace {

constexpr int kPending = 3, kHeld = 4, kProcessing = 5, kStopped = 6, kCanceled = 7;

struct Step {
  int64_t at_ms;
  bool answered;
  JobSample sample;
};

// Feeds "steps" to a watch with a 1 s stall time and a 30 s ceiling;
// the verdict of the first step that is not kWait, or kWait.
JobVerdict run(const std::vector<Step>& steps) {
  JobWatch w({1000, 30000}, 0);
  for (const Step& s : steps) {
    JobVerdict v = s.answered ? w.on_sample(s.sample, s.at_ms) : w.on_silence(s.at_ms);
    if (v != JobVerdict::kWait) return v;
  }
  return JobVerdict::kWait;
}

// A job processing on a fine printer for "until_ms", one look a tenth.
std::vector<Step> moving(int64_t until_ms) {
  std::vector<Step> out;
  for (int64_t t = 100; t <= until_ms; t += 100)
    out.push_back({t, true, {kProcessing, false, "x"}});
  return out;
}

TEST(JobWatch, AMovingJobIsWaitedForAndOnlyAStuckOneIsGivenUp) {
  JobSample off{kProcessing, true, "offline-report"};
  JobSample pending{kPending, false, ""};
  struct {
    const char* name;
    std::vector<Step> steps;
    JobVerdict want;
  } cases[] = {
      {"printing for 20 stall times", moving(20000), JobVerdict::kWait},
      {"then done",
       [] {
         auto s = moving(20000);
         s.push_back({20100, true, {9, false, ""}});
         return s;
       }(),
       JobVerdict::kPrinted},
      {"past the ceiling", moving(30000), JobVerdict::kTooLong},
      {"printer off, nothing changes",
       {{100, true, off}, {600, true, off}, {1100, true, off}},
       JobVerdict::kStalled},
      {"printer trouble, but its message moves",
       {{100, true, off},
        {600, true, {kProcessing, true, "1"}},
        {1100, true, {kProcessing, true, "2"}},
        {1700, true, {kProcessing, true, "3"}}},
       JobVerdict::kWait},
      {"pending without start",
       {{100, true, pending}, {600, true, pending}, {1200, true, pending}},
       JobVerdict::kStalled},
      {"held", {{100, true, {kHeld, false, ""}}}, JobVerdict::kHeld},
      {"stopped with its printer", {{100, true, {kStopped, false, ""}}}, JobVerdict::kStopped},
      {"cancelled elsewhere", {{100, true, {kCanceled, false, ""}}}, JobVerdict::kEnded},
      {"scheduler silent for a moment",
       {{100, true, {kProcessing, false, ""}},
        {600, false, {}},
        {1000, false, {}},
        {1050, true, {kProcessing, false, ""}},
        {1900, false, {}}},
       JobVerdict::kWait},
      {"scheduler silent for the stall time",
       {{100, true, {kProcessing, false, ""}}, {600, false, {}}, {1100, false, {}}},
       JobVerdict::kStalled},
  };
  for (const auto& c : cases) EXPECT_EQ(c.want, run(c.steps)) << c.name;
}

TEST(JobWatch, TheCeilingGrowsWithTheJob) {
  EXPECT_EQ(15000, job_total_ms(0, 200, 5000));
  EXPECT_EQ(140000, job_total_ms(25000, 200, 5000));
  EXPECT_EQ(1015000, job_total_ms(1000, 0, 5000));
}

}  // namespace
}  // namespace pdv
