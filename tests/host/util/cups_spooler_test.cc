// The print system over CUPS: a private scheduler of the test's own (see
// tests/tools/private-cups) with a capturing queue, a paused one, one not
// accepting jobs, one the scheduler refuses and one whose printer is off;
// and loopback ports where no scheduler runs or none answers.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "loopback.h"
#include "testutil.h"
#include "util/printer_spooler.h"

namespace pdv {
namespace {

const char kNotRunning[] = "O serviço de impressão (CUPS) não está em execução.";
const char kNoAnswer[] = "O serviço de impressão (CUPS) não respondeu.";
const char kNotPrinted[] = "A impressora não respondeu: o trabalho foi cancelado.";

CupsOptions options_for(const std::string& address, int printed_ms = 3000) {
  size_t colon = address.rfind(':');
  return {address.substr(0, colon), std::atoi(address.c_str() + colon + 1), 1000, 500, printed_ms};
}

// Runs one job through its steps in the order the tests rely on and returns the first failure,
// without calling the later steps. Success therefore also means that wait_printed succeeded, not
// just that the job was handed over.
Status whole_job(PrintJob& job, const std::vector<uint8_t>& bytes) {
  if (Status s = job.start_doc("1765000000000"); !s.ok()) return s;
  if (Status s = job.start_page(); !s.ok()) return s;
  if (Status s = job.write(bytes); !s.ok()) return s;
  if (Status s = job.end_page(); !s.ok()) return s;
  if (Status s = job.end_doc(); !s.ok()) return s;
  return job.wait_printed();
}

// One scheduler is started for the whole suite and shared by its tests, so captured jobs add up
// from test to test. A test must compare with what was there before it, not expect an empty
// folder.
class PrivateCups : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new test::TempDir();
    test::ProcessResult r = test::run_process({PDV_PRIVATE_CUPS, "start", dir_->path().string()}, "", {});
    // Exit code 77 from the start script means the tests are to be skipped, not failed. Its error
    // output is kept as the reason, and SetUp then skips each test while skip_ is not empty.
    if (r.exit_code == 77) {
      skip_ = r.err;
    } else {
      ASSERT_EQ(0, r.exit_code) << r.err;
      // The first line the script prints is the scheduler's address. Both options_for and the
      // CUPS_SERVER variable given to lpstat use it.
      server_ = test::split_lines(r.out).at(0);
    }
  }
  static void TearDownTestSuite() {
    // Stopping needs the folder's path, so it comes before dir_ is deleted. It also runs when the
    // start failed with a code other than 77, since skip_ is empty then too.
    if (skip_.empty()) (void)test::run_process({PDV_PRIVATE_CUPS, "stop", dir_->path().string()}, "", {});
    delete dir_;
  }
  void SetUp() override {
    if (!skip_.empty()) GTEST_SKIP() << skip_;
  }

  std::unique_ptr<PrinterSpooler> spooler() { return make_cups_spooler(options_for(server_)); }
  std::vector<std::string> captured() const {
    std::vector<std::string> out;
    // The iteration order of a directory is unspecified, so callers may count the results or
    // search them, but not take the last one as the newest.
    for (const auto& e : std::filesystem::directory_iterator(dir_->path() / "jobs" / "Termica")) {
      if (e.path().extension() == ".bin") out.push_back(test::file_text(e.path()));
    }
    return out;
  }
  // The jobs the scheduler still holds for "queue".
  std::string pending(const std::string& queue) {
    return test::run_process({"lpstat", "-o", queue}, "", {{"CUPS_SERVER", server_}}).out;
  }

  static inline test::TempDir* dir_ = nullptr;
  static inline std::string server_;
  static inline std::string skip_;
};

TEST_F(PrivateCups, ListsTheQueuesAndTheDefault) {
  std::unique_ptr<PrinterSpooler> s = spooler();
  Result<std::vector<std::optional<std::string>>> names = s->printers();
  ASSERT_TRUE(names.ok()) << names.error().text();
  // Vectors compare element by element, so the names must also come in this alphabetical order.
  std::vector<std::optional<std::string>> want = {"Desligada", "Negada", "Pausada", "Recusa",
                                                  "Termica"};
  EXPECT_EQ(want, names.value());
  Result<std::optional<std::string>> def = s->default_name();
  ASSERT_TRUE(def.ok()) << def.error().text();
  EXPECT_EQ(std::optional<std::string>("Termica"), def.value());
}

TEST_F(PrivateCups, ReportsEachQueuesState) {
  struct {
    const char* queue;
    // The two flags are independent: "Pausada" is stopped yet still accepts jobs, while "Recusa"
    // is not stopped but accepts none.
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
  // Covers all 256 byte values, including zero and the control codes, so a cut at a zero byte or
  // any text conversion on the way would change the result.
  for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<uint8_t>(b));
  size_t before = captured().size();
  std::unique_ptr<PrinterSpooler> s = spooler();
  Result<std::unique_ptr<PrintJob>> job = s->open("Termica");
  ASSERT_TRUE(job.ok()) << job.error().text();
  ASSERT_OK(whole_job(*job.value(), bytes));
  std::vector<std::string> jobs = captured();
  // There is no polling here: the captured file must already exist when whole_job returns, which
  // depends on its wait for printing.
  ASSERT_EQ(before + 1, jobs.size());
  std::string want(bytes.begin(), bytes.end());
  EXPECT_NE(jobs.end(), std::find(jobs.begin(), jobs.end(), want));
}

TEST_F(PrivateCups, AJobTheSchedulerRefusesFailsWithItsReason) {
  std::unique_ptr<PrinterSpooler> s = spooler();
  Result<std::unique_ptr<PrintJob>> job = s->open("Negada");
  // Opening the queue succeeds even though it refuses jobs; the refusal only shows at start_doc.
  ASSERT_TRUE(job.ok()) << job.error().text();
  Status st = job.value()->start_doc("1");
  ASSERT_FALSE(st.ok());
  // rfind with position 0 matches only at the start of the text, so the message must begin with
  // this prefix, and the reason after it may vary.
  EXPECT_EQ(0u, st.error().text().rfind("O sistema de impressão recusou o trabalho: ", 0))
      << st.error().text();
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

// A plain TEST, so it runs even when the private scheduler is unavailable and the fixture's tests
// are skipped. Each of the three queries must tell a closed port from one that accepts no
// conversation, with the same text for the same cause.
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
