/*
 * Drives the rule that decides whether a window's page is reloaded after its process ends. The
 * tables list ends in time order with the decision wanted after each, and ExpectSteps feeds them
 * to one rule object, whose memory of earlier ends carries from step to step. Times are passed in
 * as arguments, so minutes of crashes are played without waiting. The last test checks the log
 * line built from a reason and a decision.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "shell/page_reload_rule.h"

namespace pdv::test {
namespace {

using Clock = PageReloadRule::Clock;

struct Step {
  int at_ms;  // from the first step
  PageEnd why;
  // True while the window is being closed, when even a crash must not bring the page back.
  bool closing;
  AfterPageEnd want;
};

constexpr PageEnd kCrash = PageEnd::kCrashed;
constexpr PageEnd kMemory = PageEnd::kMemoryLimit;
constexpr PageEnd kByProgram = PageEnd::kEndedByProgram;
constexpr AfterPageEnd kReload = AfterPageEnd::kReload;
constexpr AfterPageEnd kGiveUp = AfterPageEnd::kGiveUp;
constexpr AfterPageEnd kNothing = AfterPageEnd::kNothing;

struct Case {
  const char* name;
  std::vector<Step> steps;
};

// Runs the steps of "c" through one fresh rule.
void ExpectSteps(const Case& c) {
  // A fresh rule for each case: ends counted in one case, or a rule that has given up, would
  // change the decisions of the next.
  PageReloadRule rule;
  Clock::time_point start = Clock::now();
  for (size_t i = 0; i < c.steps.size(); ++i) {
    const Step& s = c.steps[i];
    AfterPageEnd got =
        rule.page_ended(s.why, s.closing, start + std::chrono::milliseconds(s.at_ms));
    EXPECT_EQ(s.want, got) << c.name << ", step " << i;
  }
}

// An end counts for less than 60 s. With ends at 0, 30000 and 59999 ms the third still sees the
// first and gives up. With the third at 60000 ms the first is exactly a minute old and drops out,
// leaving two, so the page reloads; the end at 70000 ms then makes three with those at 30000 and
// 60000.
TEST(PageReloadRule, ReloadsUntilThePageDiesThreeTimesInAMinute) {
  Case cases[] = {
      {"one crash", {{0, kCrash, false, kReload}}},
      {"a loop of crashes",
       {{0, kCrash, false, kReload},
        {2000, kCrash, false, kReload},
        {4000, kCrash, false, kGiveUp},
        {90000, kCrash, false, kNothing}}},
      {"the third just inside the minute",
       {{0, kCrash, false, kReload},
        {30000, kCrash, false, kReload},
        {59999, kCrash, false, kGiveUp}}},
      {"the first has left the minute",
       {{0, kCrash, false, kReload},
        {30000, kCrash, false, kReload},
        {60000, kCrash, false, kReload},
        {70000, kCrash, false, kGiveUp}}},
      {"a crash a minute, all day",
       {{0, kCrash, false, kReload},
        {61000, kCrash, false, kReload},
        {122000, kCrash, false, kReload},
        {183000, kCrash, false, kReload}}},
      {"the memory limit counts as a crash",
       {{0, kMemory, false, kReload},
        {1000, kCrash, false, kReload},
        {2000, kMemory, false, kGiveUp}}},
  };
  for (const Case& c : cases) ExpectSteps(c);
}

// What the program asked for itself (closing the window, quitting, an end
// by the program's own call) is no crash: nothing is reloaded and nothing
// counts towards the loop.
TEST(PageReloadRule, NoReloadForAnEndTheProgramAskedFor) {
  // In the last case only the crashes at 0, 3000 and 4000 ms count. Had the ends at 1000 and 2000
  // ms counted too, the rule would have given up before the reload wanted at 3000 ms.
  Case cases[] = {
      {"while the window closes", {{0, kCrash, true, kNothing}}},
      {"ended by the program", {{0, kByProgram, false, kNothing}}},
      {"a close turned down by the page reloads again",
       {{0, kCrash, true, kNothing}, {1000, kCrash, false, kReload}}},
      {"asked-for ends leave the count alone",
       {{0, kCrash, false, kReload},
        {1000, kByProgram, false, kNothing},
        {2000, kCrash, true, kNothing},
        {3000, kCrash, false, kReload},
        {4000, kCrash, false, kGiveUp}}},
  };
  for (const Case& c : cases) ExpectSteps(c);
}

TEST(PageReloadRule, GivenUpStaysGivenUp) {
  PageReloadRule rule;
  Clock::time_point t = Clock::now();
  // All ends share one instant, so none can leave the minute before the limit is reached.
  for (int i = 0; i < kPageEndsBeforeGivingUp; ++i) (void)rule.page_ended(kCrash, false, t);
  EXPECT_TRUE(rule.given_up());
  // A minute later the count would be empty again; the window still says
  // why it stopped instead of trying once more.
  EXPECT_EQ(kNothing, rule.page_ended(kCrash, false, t + std::chrono::minutes(5)));
  EXPECT_TRUE(rule.given_up());
}

TEST(PageEndLogText, NamesTheWindowTheReasonAndWhatFollowed) {
  // The count and the time span appear only after giving up; an end by the program also says that
  // the page was not reloaded, but without them.
  struct {
    PageEnd why;
    AfterPageEnd after;
    const char* want;
  } cases[] = {
      {kCrash, kReload, "Janela main: o processo da página travou; a página foi recarregada."},
      {kMemory, kReload,
       "Janela main: o processo da página passou do limite de memória; a página foi recarregada."},
      {kByProgram, kNothing,
       "Janela main: o processo da página foi encerrado pelo programa; a página não foi "
       "recarregada."},
      {kCrash, kGiveUp,
       "Janela main: o processo da página travou; a página não foi recarregada: parou 3 vezes em "
       "60 s."},
  };
  for (const auto& c : cases) EXPECT_EQ(c.want, page_end_log_text("main", c.why, c.after));
}

}  // namespace
}  // namespace pdv::test
