// The backlog of unconfirmed cancellations with a stand-in print system
// that answers only once told to: the list it hands to be kept follows
// every job added and every one cancelled, and jobs found from a previous
// run are tried like the others.
#include "spooler/cancel_backlog.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace pdv {
namespace {

struct StandIn {
  std::atomic<bool> answering{false};
  std::mutex mu;
  std::vector<int> cancelled;
  std::vector<std::vector<int>> saved;

  CancelBacklog::Cancel cancel() {
    return [this](int id) {
      if (!answering) return CancelOutcome::kNoAnswer;
      std::lock_guard<std::mutex> lock(mu);
      cancelled.push_back(id);
      return CancelOutcome::kAnswered;
    };
  }
  CancelBacklog::Save save() {
    return [this](const std::vector<int>& ids) {
      std::lock_guard<std::mutex> lock(mu);
      saved.push_back(ids);
    };
  }
  std::vector<std::vector<int>> saves() {
    std::lock_guard<std::mutex> lock(mu);
    return saved;
  }
};

TEST(CancelBacklog, KeepsTheListAsJobsComeAndGo) {
  StandIn ps;
  CancelBacklog b(ps.cancel(), 10);
  b.remember(4);
  // Found in the file of the last run: 2; this run's 4 is written beside it.
  b.keep({2}, ps.save());
  b.remember(4);
  b.remember(6);
  EXPECT_EQ((std::vector<std::vector<int>>{{4, 2}, {4, 2, 6}}), ps.saves());
  ps.answering = true;
  EXPECT_TRUE(b.flush());
  EXPECT_TRUE(b.pending().empty());
  std::vector<std::vector<int>> saves = ps.saves();
  ASSERT_FALSE(saves.empty());
  EXPECT_TRUE(saves.back().empty());
}

// A list found at start is worked off by the backlog's own thread, without
// waiting for the next job.
TEST(CancelBacklog, JobsFromTheLastRunAreCancelledOnceThePrintSystemAnswers) {
  StandIn ps;
  CancelBacklog b(ps.cancel(), 10);
  b.keep({8, 9}, ps.save());
  EXPECT_TRUE(ps.saves().empty());  // the file already says so
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ((std::vector<int>{8, 9}), b.pending());
  ps.answering = true;
  for (int i = 0; i < 500 && !b.pending().empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(b.pending().empty());
  std::lock_guard<std::mutex> lock(ps.mu);
  EXPECT_EQ((std::vector<int>{8, 9}), ps.cancelled);
}

}  // namespace
}  // namespace pdv
