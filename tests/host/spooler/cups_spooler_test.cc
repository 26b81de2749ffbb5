// The print system over CUPS: a private scheduler of the test's own (see
// tests/tools/private-cups) with a capturing queue, one at paper speed, a
// paused one, one not accepting jobs, one the scheduler refuses and one
// whose printer is off; the scheduler stopped and started again under a
// job; and loopback ports where no scheduler runs or none answers.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "loopback.h"
#include "spooler/cancel_backlog_file.h"
#include "spooler/print_texts.h"
#include "spooler/printer_spooler.h"
#include "testutil.h"

namespace pdv {
namespace {

const char kNotRunning[] = "O serviço de impressão (CUPS) não está em execução.";
const char kNoAnswer[] = "O serviço de impressão (CUPS) não respondeu.";
const char kNotPrinted[] = "A impressora não respondeu: o trabalho foi cancelado.";

// A stall time of 1 s: a job at paper speed that lasts several of them
// shows that a moving job is waited for.
CupsOptions options_for(const std::string& address) {
  size_t colon = address.rfind(':');
  return {address.substr(0, colon), std::atoi(address.c_str() + colon + 1), 1000, 500, 1000};
}

// "n" bytes that tell every position apart, ending with the cut.
std::vector<uint8_t> receipt_bytes(size_t n) {
  std::vector<uint8_t> out;
  for (size_t i = 0; out.size() + 3 < n; ++i) out.push_back(static_cast<uint8_t>('A' + i % 26));
  out.insert(out.end(), {0x1d, 0x56, 0x00});
  return out;
}

Status whole_job(PrintJob& job, const std::vector<uint8_t>& bytes) {
  if (Status s = job.start_doc("1765000000000"); !s.ok()) return s;
  if (Status s = job.start_page(); !s.ok()) return s;
  if (Status s = job.write(bytes); !s.ok()) return s;
  if (Status s = job.end_page(); !s.ok()) return s;
  if (Status s = job.end_doc(); !s.ok()) return s;
  return job.wait_printed();
}

class PrivateCups : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new test::TempDir();
    test::ProcessResult r =
        test::run_process({PDV_PRIVATE_CUPS, "start", dir_->path().string()}, "", {});
    if (r.exit_code == 77) {
      skip_ = r.err;
    } else {
      ASSERT_EQ(0, r.exit_code) << r.err;
      server_ = test::split_lines(r.out).at(0);
    }
  }
  static void TearDownTestSuite() {
    if (skip_.empty())
      (void)test::run_process({PDV_PRIVATE_CUPS, "stop", dir_->path().string()}, "", {});
    delete dir_;
  }
  void SetUp() override {
    if (!skip_.empty()) GTEST_SKIP() << skip_;
  }

  std::unique_ptr<PrinterSpooler> spooler() { return make_cups_spooler(options_for(server_)); }
  std::vector<std::string> captured(const std::string& queue = "Termica") const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir_->path() / "jobs" / queue)) {
      if (e.path().extension() == ".bin") out.push_back(test::file_text(e.path()));
    }
    return out;
  }
  // The jobs the scheduler still holds for "queue" (the tools are run by
  // their path: the test runner does not search PATH). A scheduler that
  // has just started may drop the first requests: lpstat's failure is
  // given as its text, never as an empty list.
  std::string pending(const std::string& queue) {
    test::ProcessResult r =
        test::run_process({"/usr/bin/lpstat", "-o", queue}, "", {{"CUPS_SERVER", server_}});
    return r.exit_code == 0 ? r.out : "lpstat: " + r.err;
  }
  void admin(const std::vector<std::string>& argv) {
    test::ProcessResult r = test::run_process(argv, "", {{"CUPS_SERVER", server_}});
    ASSERT_EQ(0, r.exit_code) << r.err;
  }
  void scheduler(const char* what) {
    test::ProcessResult r =
        test::run_process({PDV_PRIVATE_CUPS, what, dir_->path().string()}, "", {});
    ASSERT_EQ(0, r.exit_code) << r.err;
  }
  // Runs "then" "after_ms" into a job of "bytes" on "queue"; the job's end.
  Status job_while(const std::string& queue, const std::vector<uint8_t>& bytes, int after_ms,
                   const std::function<void()>& then, PrinterSpooler& s) {
    Result<std::unique_ptr<PrintJob>> job = s.open(queue);
    if (!job.ok()) return job.error();
    std::thread side([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(after_ms));
      then();
    });
    Status st = whole_job(*job.value(), bytes);
    side.join();
    return st;
  }

  static inline test::TempDir* dir_ = nullptr;
  static inline std::string server_;
  static inline std::string skip_;
};

TEST_F(PrivateCups, ListsTheQueuesAndTheDefault) {
  std::unique_ptr<PrinterSpooler> s = spooler();
  Result<std::vector<std::optional<std::string>>> names = s->printers();
  ASSERT_TRUE(names.ok()) << names.error().text();
  std::vector<std::optional<std::string>> want = {"Desligada", "Lenta",  "Negada",
                                                  "Pausada",   "Recusa", "Termica"};
  EXPECT_EQ(want, names.value());
  Result<std::optional<std::string>> def = s->default_name();
  ASSERT_TRUE(def.ok()) << def.error().text();
  EXPECT_EQ(std::optional<std::string>("Termica"), def.value());
}

TEST_F(PrivateCups, ReportsEachQueuesState) {
  struct {
    const char* queue;
    bool stopped, accepting;
  } cases[] = {{"Termica", false, true}, {"Pausada", true, true}, {"Recusa", false, false}};
  std::unique_ptr<PrinterSpooler> s = spooler();
  for (const auto& c : cases) {
    Result<QueueState> st = s->queue_state(c.queue);
    ASSERT_TRUE(st.ok()) << c.queue << ": " << st.error().text();
    EXPECT_EQ(c.stopped, st.value().stopped) << c.queue;
    EXPECT_EQ(c.accepting, st.value().accepting) << c.queue;
    EXPECT_FALSE(st.value().offline) << c.queue;
  }
  Result<QueueState> gone = s->queue_state("Nada");
  ASSERT_FALSE(gone.ok());
  EXPECT_EQ("Impressora não encontrada: Nada", gone.error().text());
}

TEST_F(PrivateCups, PrintsEveryByteUnchanged) {
  std::vector<uint8_t> bytes;
  for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<uint8_t>(b));
  size_t before = captured().size();
  std::unique_ptr<PrinterSpooler> s = spooler();
  Result<std::unique_ptr<PrintJob>> job = s->open("Termica");
  ASSERT_TRUE(job.ok()) << job.error().text();
  ASSERT_OK(whole_job(*job.value(), bytes));
  std::vector<std::string> jobs = captured();
  ASSERT_EQ(before + 1, jobs.size());
  std::string want(bytes.begin(), bytes.end());
  EXPECT_NE(jobs.end(), std::find(jobs.begin(), jobs.end(), want));
}

TEST_F(PrivateCups, AJobTheSchedulerRefusesFailsWithItsReason) {
  std::unique_ptr<PrinterSpooler> s = spooler();
  Result<std::unique_ptr<PrintJob>> job = s->open("Negada");
  ASSERT_TRUE(job.ok()) << job.error().text();
  Status st = job.value()->start_doc("1");
  ASSERT_FALSE(st.ok());
  // The reason in Portuguese, not the scheduler's English.
  EXPECT_EQ(
      "O sistema de impressão recusou o trabalho: o sistema de impressão não permite que este "
      "usuário imprima nesta impressora",
      st.error().text());
}

// A printer that is off used to keep the drawer pulse and let it out when
// switched on: the job is cancelled once it is reported as not printed.
TEST_F(PrivateCups, AJobThePrinterDoesNotTakeIsCancelled) {
  std::unique_ptr<PrinterSpooler> s = spooler();
  Result<std::unique_ptr<PrintJob>> job = s->open("Desligada");
  ASSERT_TRUE(job.ok()) << job.error().text();
  Status st = whole_job(*job.value(), {0x1b, 0x70, 0x00, 0x32, 0xfa});
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(kNotPrinted, st.error().text());
  EXPECT_EQ("", pending("Desligada"));
}

// A long receipt used to be cancelled half printed after 5 s of printing:
// one that lasts several stall times at paper speed comes out whole.
TEST_F(PrivateCups, AJobAtPaperSpeedIsWaitedForAndPrintsWhole) {
  std::vector<uint8_t> bytes = receipt_bytes(2400);
  std::unique_ptr<PrinterSpooler> s = spooler();
  Result<std::unique_ptr<PrintJob>> job = s->open("Lenta");
  ASSERT_TRUE(job.ok()) << job.error().text();
  ASSERT_OK(whole_job(*job.value(), bytes));
  std::vector<std::string> jobs = captured("Lenta");
  EXPECT_NE(jobs.end(),
            std::find(jobs.begin(), jobs.end(), std::string(bytes.begin(), bytes.end())));
}

// A job the scheduler took and then lost, stopped and started again, used
// to print again from the start on its own: it is cancelled as soon as
// the scheduler answers, and the printer shows no byte twice.
TEST_F(PrivateCups, AJobLostWithTheSchedulerIsCancelledWhenItComesBack) {
  std::vector<uint8_t> bytes = receipt_bytes(2400);
  std::unique_ptr<PrinterSpooler> s = spooler();
  Status st = job_while(
      "Lenta", bytes, 1200, [&] { scheduler("stop"); }, *s);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(job_unconfirmed_text(), st.error().text());
  EXPECT_EQ(0u, st.error().text().rfind(kJobUnconfirmed, 0));
  scheduler("again");
  // Long enough for a restarted job to connect and print a few tenths.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_EQ("", pending("Lenta"));
  std::string want(bytes.begin(), bytes.end());
  size_t partial = 0;
  for (const std::string& got : captured("Lenta")) {
    EXPECT_LT(got.size(), want.size());
    EXPECT_EQ(want.substr(0, got.size()), got) << "printed again from the start";
    ++partial;
  }
  EXPECT_EQ(1u, partial);
  // The next job prints as usual.
  Result<std::unique_ptr<PrintJob>> next = s->open("Termica");
  ASSERT_TRUE(next.ok()) << next.error().text();
  EXPECT_OK(whole_job(*next.value(), {0x1b, 0x40}));
}

// A scheduler restarted within the stall time (down 2 s during a cash
// report) used to print the report again from the start after the part it
// had printed, and the program said it had printed: a job cut off by the
// scheduler going away is given up at once, said to be maybe incomplete,
// and cancelled as the scheduler comes back, so nothing prints twice.
TEST_F(PrivateCups, AJobCutOffByAShortSchedulerRestartNeverPrintsAgain) {
  CupsOptions o = options_for(server_);
  o.stall_ms = 5000;
  std::unique_ptr<PrinterSpooler> s = make_cups_spooler(o);
  std::vector<uint8_t> bytes = receipt_bytes(1500);
  std::string want(bytes.begin(), bytes.end());
  std::vector<std::string> before = captured("Lenta");
  Status st = job_while(
      "Lenta", bytes, 1200,
      [&] {
        scheduler("stop");
        std::this_thread::sleep_for(std::chrono::milliseconds(2000));
        scheduler("again");
      },
      *s);
  ASSERT_FALSE(st.ok()) << "a report cut off half-way was taken as printed";
  EXPECT_EQ(job_unconfirmed_text(), st.error().text());
  // The cancellation is answered once the scheduler is back.
  for (int i = 0; i < 50 && pending("Lenta") != ""; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ("", pending("Lenta"));
  // Long enough for a restarted job to connect and print a few tenths.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  std::vector<std::string> now = captured("Lenta");
  for (const std::string& old : before) {
    auto same = std::find(now.begin(), now.end(), old);
    if (same != now.end()) now.erase(same);
  }
  ASSERT_EQ(1u, now.size());
  EXPECT_LT(now[0].size(), want.size()) << "printed again from the start";
  EXPECT_EQ(want.substr(0, now[0].size()), now[0]) << "printed again from the start";
  // The next job prints as usual.
  Result<std::unique_ptr<PrintJob>> next = s->open("Termica");
  ASSERT_TRUE(next.ok()) << next.error().text();
  EXPECT_OK(whole_job(*next.value(), {0x1b, 0x40}));
}

// The same job used to print again when the program had been closed while
// the scheduler was down: the list outlives the program, and the next
// start cancels the job before its first new job is sent.
TEST_F(PrivateCups, AJobLostWithTheSchedulerIsCancelledAfterTheProgramCloses) {
  test::TempDir data;
  std::filesystem::path file = data.path() / kCancelBacklogFileName;
  std::vector<std::string> lines;
  auto log = [&lines](const std::string& line) { lines.push_back(line); };
  std::vector<uint8_t> bytes = receipt_bytes(2400);
  {
    std::unique_ptr<PrinterSpooler> s = spooler();
    s->keep_cancellations_in(file, log);
    Status st = job_while(
        "Lenta", bytes, 1200, [&] { scheduler("stop"); }, *s);
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(job_unconfirmed_text(), st.error().text());
  }
  Result<std::vector<int>> kept = CancelBacklogFile(file, server_).load();
  ASSERT_TRUE(kept.ok()) << kept.error().text();
  EXPECT_EQ(1u, kept.value().size());
  scheduler("again");
  std::unique_ptr<PrinterSpooler> s = spooler();
  s->keep_cancellations_in(file, log);
  // A scheduler that has just started drops its first connections.
  Result<std::unique_ptr<PrintJob>> next = s->open("Termica");
  for (int i = 0; i < 30 && !next.ok(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    next = s->open("Termica");
  }
  ASSERT_TRUE(next.ok()) << next.error().text();
  EXPECT_EQ("", pending("Lenta")) << "the lost job must be cancelled before the next one";
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_OK(whole_job(*next.value(), {0x1b, 0x40}));
  // Long enough for a restarted job to connect and print a few tenths.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  std::string want(bytes.begin(), bytes.end());
  std::vector<std::string> got = captured("Lenta");
  ASSERT_EQ(1u, got.size());
  EXPECT_LT(got[0].size(), want.size());
  EXPECT_EQ(want.substr(0, got[0].size()), got[0]) << "printed again from the start";
  EXPECT_TRUE(lines.empty()) << lines.front();
}

// A garbled list costs a line in the log, never a job.
TEST_F(PrivateCups, AGarbledListOfJobsToCancelIsIgnored) {
  test::TempDir data;
  std::filesystem::path file = data.path() / kCancelBacklogFileName;
  std::ofstream(file) << "{\"jobs\":[{\"job\":";
  std::vector<std::string> lines;
  std::unique_ptr<PrinterSpooler> s = spooler();
  s->keep_cancellations_in(file, [&lines](const std::string& line) { lines.push_back(line); });
  ASSERT_EQ(1u, lines.size());
  EXPECT_EQ(0u, lines[0].rfind("A lista de impressões a cancelar (" + file.string() + ")", 0))
      << lines[0];
  size_t before = captured().size();
  Result<std::unique_ptr<PrintJob>> job = s->open("Termica");
  ASSERT_TRUE(job.ok()) << job.error().text();
  ASSERT_OK(whole_job(*job.value(), {0x1b, 0x40}));
  EXPECT_EQ(before + 1, captured().size());
}

// A drawer pulse under a scheduler paused for a few seconds used to print
// while the program said only that the scheduler did not answer: the
// answer says it may have printed (the page records it as an opening),
// and it never prints twice.
TEST_F(PrivateCups, APulseUnderAPausedSchedulerIsReportedAsMaybePrinted) {
  pid_t cupsd = std::atoi(test::file_text(dir_->path() / "cupsd.pid").c_str());
  ASSERT_GT(cupsd, 0);
  std::vector<uint8_t> pulse = {0x1b, 0x70, 0x00, 0x32, 0xfa};
  std::unique_ptr<PrinterSpooler> s = spooler();
  Status st = job_while(
      "Lenta", pulse, 100, [&] { ::kill(cupsd, SIGSTOP); }, *s);
  ::kill(cupsd, SIGCONT);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(job_unconfirmed_text(), st.error().text());
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_EQ("", pending("Lenta"));
  for (const std::string& got : captured("Lenta")) {
    EXPECT_EQ(std::string(pulse.begin(), pulse.end()), got);
  }
}

TEST_F(PrivateCups, AQueueRemovedUnderAJobIsNamedAsRemoved) {
  std::filesystem::path out = dir_->path() / "jobs" / "Sumindo";
  std::filesystem::create_directories(out);
  admin({"/usr/sbin/lpadmin", "-p", "Sumindo", "-v", "slow:600/300" + out.string(), "-E"});
  std::unique_ptr<PrinterSpooler> s = spooler();
  Status st = job_while(
      "Sumindo", receipt_bytes(2400), 1000,
      [&] {
        admin({"/usr/sbin/lpadmin", "-x", "Sumindo"});
      },
      *s);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(removed_queue_text("Sumindo"), st.error().text());
}

// A queue paused under a job used to leave it waiting until the stall
// time said the printer did not answer: it is named as paused, with how to
// resume it.
TEST_F(PrivateCups, AQueuePausedUnderAJobSaysHowToResumeIt) {
  std::unique_ptr<PrinterSpooler> s = spooler();
  Status st = job_while(
      "Lenta", receipt_bytes(2400), 1000,
      [&] {
        admin({"/usr/sbin/cupsdisable", "Lenta"});
      },
      *s);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(paused_queue_text("Lenta", "http://" + server_ + "/printers/Lenta"), st.error().text());
  EXPECT_EQ("", pending("Lenta"));
}

// An empty byte list was refused with the scheduler's English "No file in
// print request.": it is a job that prints nothing.
TEST_F(PrivateCups, AnEmptyByteListIsAJobThatPrintsNothing) {
  size_t before = captured().size();
  std::unique_ptr<PrinterSpooler> s = spooler();
  Result<std::unique_ptr<PrintJob>> job = s->open("Termica");
  ASSERT_TRUE(job.ok()) << job.error().text();
  ASSERT_OK(whole_job(*job.value(), {}));
  EXPECT_EQ(before, captured().size());
  EXPECT_EQ("", pending("Termica"));
}

TEST_F(PrivateCups, APausedQueueGivesItsPageInTheSchedulersWebInterface) {
  Result<QueueState> st = spooler()->queue_state("Pausada");
  ASSERT_TRUE(st.ok()) << st.error().text();
  EXPECT_EQ("http://" + server_ + "/printers/Pausada", st.value().admin_page);
}

TEST(CupsSpooler, NamesASchedulerThatIsNotRunningOrDoesNotAnswer) {
  test::LoopbackListener silent;
  struct {
    std::string address;
    const char* text;
  } cases[] = {{test::closed_loopback_address(), kNotRunning}, {silent.address(), kNoAnswer}};
  for (const auto& c : cases) {
    std::unique_ptr<PrinterSpooler> s = make_cups_spooler(options_for(c.address));
    Result<std::vector<std::optional<std::string>>> names = s->printers();
    ASSERT_FALSE(names.ok()) << c.address;
    EXPECT_EQ(c.text, names.error().text()) << c.address;
    Result<std::optional<std::string>> def = s->default_name();
    ASSERT_FALSE(def.ok()) << c.address;
    EXPECT_EQ(c.text, def.error().text()) << c.address;
    Result<QueueState> st = s->queue_state("Termica");
    ASSERT_FALSE(st.ok()) << c.address;
    EXPECT_EQ(c.text, st.error().text()) << c.address;
  }
}

}  // namespace
}  // namespace pdv
