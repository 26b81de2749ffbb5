/*
 * Checks what a crashing process leaves in the error log. Each death test installs the hook and
 * crashes inside a child process that the test framework starts, so the handlers never reach the
 * test process, which then reads the log from disk. The exit status is checked along with the
 * text, because recording a crash must not change how the process ends.
 */
#include "telemetry/panic_hook.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <stdexcept>
#include <thread>

#include "telemetry/error_log.h"
#include "testutil.h"

namespace pdv {
namespace {

namespace fs = std::filesystem;

// The one line the hook wrote, with the time checked and cut off.
std::string only_entry(const fs::path& log) {
  std::vector<std::string> lines = test::split_lines(test::file_text(log));
  EXPECT_EQ(1u, lines.size()) << test::file_text(log);
  if (lines.empty()) return "";
  std::smatch m;
  // The time must be a number without a leading zero, so a time of 0 fails too.
  EXPECT_TRUE(std::regex_match(lines[0], m, std::regex("([1-9][0-9]*)\t(.*)"))) << lines[0];
  // When the line has another form it comes back whole, and the caller's comparison then shows it.
  return m.size() == 3 ? m[2].str() : lines[0];
}

// An exception that leaves a thread's function ends in std::terminate and cannot be caught around
// the join, so only a hook in the process can record it.
void throw_on_a_worker() {
  std::thread([] { throw std::runtime_error("estoque negativo"); }).join();
}

// Leaves at once with a code that no signal death produces, which proves that this handler ran.
void exit_42(int) { _exit(42); }

}  // namespace

TEST(PanicText, PlaceThenTheMessageOnItsOwnLine) {
  EXPECT_EQ("panicked at a.cc:3:7:\nboom", panic_text("a.cc:3:7", std::string_view("boom")));
  EXPECT_EQ("panicked at a.cc:3:7", panic_text("a.cc:3:7", std::nullopt));
}

TEST(PanicHookDeathTest, PanicWritesOneLineWithItsPlaceAndNothingToStderr) {
  test::TempDir tmp;
  fs::path log = error_log_path(tmp.path());
  // The pattern "^$" demands an empty error output: with the hook installed, the text goes to the
  // log alone.
  EXPECT_EXIT(
      {
        install_panic_hook(log);
        panic("soma fora do limite");
      },
      ::testing::KilledBySignal(SIGABRT), "^$");
  std::string entry = only_entry(log);
  std::smatch m;
  // The line break that panic_text puts after the place is a space here, since a log entry must
  // stay on one line.
  ASSERT_TRUE(
      std::regex_match(entry, m,
                       std::regex("host-panic\tpanicked at (.*panic_hook_test\\.cc):([0-9]+):"
                                  "([0-9]+): soma fora do limite")))
      << entry;
}

TEST(PanicHookDeathTest, AnUncaughtExceptionOnAWorkerIsRecorded) {
  test::TempDir tmp;
  fs::path log = error_log_path(tmp.path());
  EXPECT_EXIT(
      {
        install_panic_hook(log);
        throw_on_a_worker();
      },
      ::testing::KilledBySignal(SIGABRT), "^$");
  EXPECT_EQ("host-panic\tpanicked at (desconhecido): exceção não tratada: estoque negativo",
            only_entry(log));
}

TEST(PanicHookDeathTest, FatalSignalsAreRecordedAndKeepTheirExit) {
  for (int sig : {SIGSEGV, SIGFPE, SIGABRT}) {
    // A new folder for each signal, because only_entry accepts a log with exactly one line.
    test::TempDir tmp;
    fs::path log = error_log_path(tmp.path());
    EXPECT_EXIT(
        {
          install_panic_hook(log);
          raise(sig);
        },
        ::testing::KilledBySignal(sig), "^$");
    std::string name = sig == SIGSEGV ? "SIGSEGV" : sig == SIGFPE ? "SIGFPE" : "SIGABRT";
    EXPECT_EQ("host-panic\tpanicked at (desconhecido): sinal " + name, only_entry(log));
  }
}

TEST(PanicHookDeathTest, TheSignalPathRotatesAFullLog) {
  test::TempDir tmp;
  fs::path log = error_log_path(tmp.path());
  fs::create_directories(log.parent_path());
  std::string full(kErrorLogRotateBytes + 1, 'z');
  std::ofstream(log, std::ios::binary) << full;
  EXPECT_EXIT(
      {
        install_panic_hook(log);
        raise(SIGBUS);
      },
      ::testing::KilledBySignal(SIGBUS), "^$");
  // The old content moves over complete, and the new log holds nothing but the crash entry.
  EXPECT_EQ(full, test::file_text(rotated_error_log_path(log)));
  EXPECT_EQ("host-panic\tpanicked at (desconhecido): sinal SIGBUS", only_entry(log));
}

TEST(PanicHookDeathTest, LeavesASignalSomeoneElseHandles) {
  test::TempDir tmp;
  fs::path log = error_log_path(tmp.path());
  // The order matters: the other handler is set first, and the install has to find it and leave it
  // alone. Exit code 42 and the missing log show both.
  EXPECT_EXIT(
      {
        signal(SIGSEGV, exit_42);
        install_panic_hook(log);
        raise(SIGSEGV);
      },
      ::testing::ExitedWithCode(42), "");
  EXPECT_FALSE(fs::exists(log));
}

TEST(PanicHookDeathTest, BeforeInstallThePanicGoesToStderrOnly) {
  test::TempDir tmp;
  EXPECT_EXIT(panic("cedo demais"), ::testing::KilledBySignal(SIGABRT),
              "panicked at .*panic_hook_test\\.cc:[0-9]+:[0-9]+:\ncedo demais");
  EXPECT_TRUE(fs::is_empty(tmp.path()));
}

}  // namespace pdv
