#include "shell/main_thread.h"

#include <atomic>
#include <thread>

#include <glib.h>
#include <gtest/gtest.h>

namespace pdv {
namespace {

// Turns the default main loop until "done" is set.
void turn_until(const std::atomic<bool>& done) {
  while (!done) g_main_context_iteration(nullptr, TRUE);
}

}  // namespace

#ifndef NDEBUG
TEST(RequireMainThread, StopsACallFromAnotherThread) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  require_main_thread("on the main thread");  // goes on
  EXPECT_DEATH(std::thread([] { require_main_thread("reply from the reader"); }).join(),
               "main-thread-only call off the main thread: reply from the reader");
}
#endif

// While the main loop is between two turns, nobody holds its context:
// a task handed over from another thread must still wait for the loop
// instead of running on the thread that handed it over.
TEST(OnMain, RunsOnTheMainThreadWhenTheLoopIsBetweenTurns) {
  std::atomic<bool> done = false;
  std::thread::id ran_on;
  std::thread([&] {
    on_main([&] {
      ran_on = std::this_thread::get_id();
      done = true;
    });
  }).join();
  turn_until(done);
  EXPECT_EQ(std::this_thread::get_id(), ran_on);
}

TEST(OwnedOnMain, TheLastReferenceDroppedElsewhereDeletesOnTheMainThread) {
  struct Probe {
    std::atomic<bool>* gone;
    std::thread::id* deleted_on;
    ~Probe() {
      *deleted_on = std::this_thread::get_id();
      *gone = true;
    }
  };
  std::atomic<bool> gone = false;
  std::thread::id deleted_on;
  std::shared_ptr<Probe> held = owned_on_main(new Probe{&gone, &deleted_on});
  std::thread([last = std::move(held)]() mutable { last.reset(); }).join();
  turn_until(gone);
  EXPECT_EQ(std::this_thread::get_id(), deleted_on);

  // Dropped on the main thread itself: deleted at once.
  gone = false;
  owned_on_main(new Probe{&gone, &deleted_on}).reset();
  EXPECT_TRUE(gone);
}

}  // namespace pdv
