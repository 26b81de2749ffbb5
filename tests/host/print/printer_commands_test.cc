// The printer commands over a fake print system whose every step can fail,
// and over CUPS with no scheduler reachable.
#include "print/printer_commands.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "auth/auth_state.h"
#include "spooler/printer_spooler.h"
#include "store/pdv_cmd_driver.h"
#include "testutil.h"

namespace pdv {
namespace {

// Records every call as "step:argument" lines; the step named in "failing"
// fails with "falhou: <step>".
class FakeSpooler : public PrinterSpooler {
 public:
  // An entry without a value stands for a queue whose name cannot be used; the commands are
  // expected to pass over it.
  std::vector<std::optional<std::string>> names;
  std::optional<std::string> default_one;
  QueueState state;
  // Compared with the step names; left empty it matches none, so every step succeeds.
  std::string failing;
  // Shared by the spooler and the jobs it opens, so one list shows the order of calls across both.
  std::vector<std::string> log;

  Status step(const std::string& name, const std::string& arg = "") {
    // Logged before the failure is decided, so a failing step is itself the last step in the log.
    log.push_back(arg.empty() ? name : name + ":" + arg);
    if (name == failing) return Error::Internal("falhou: " + name);
    return Status::Ok();
  }

  Result<std::vector<std::optional<std::string>>> printers() override {
    // Listing the printers and asking for the default can fail but are not logged. An empty log
    // therefore means that no queue was touched, even if the list was read.
    if (failing == "printers") return Error::Internal("falhou: printers");
    return names;
  }
  Result<std::optional<std::string>> default_name() override {
    if (failing == "default") return Error::Internal("falhou: default");
    return default_one;
  }
  Result<QueueState> queue_state(const std::string& name) override {
    if (Status s = step("state", name); !s.ok()) return s.error();
    return state;
  }
  // Defined further down, because it creates a FakeJob and that class in turn needs the complete
  // FakeSpooler.
  Result<std::unique_ptr<PrintJob>> open(const std::string& name) override;
};

class FakeJob : public PrintJob {
 public:
  explicit FakeJob(FakeSpooler& s) : s_(s) {}
  // Logging from the destructor shows that the job is released on every path, including after a
  // failed step.
  ~FakeJob() override { s_.log.push_back("close"); }
  Status start_doc(const std::string& doc) override { return s_.step("start_doc", doc); }
  Status start_page() override { return s_.step("start_page"); }
  Status write(const std::vector<uint8_t>& bytes) override {
    // Only the number of bytes is logged, not their content.
    return s_.step("write", std::to_string(bytes.size()));
  }
  Status end_page() override { return s_.step("end_page"); }
  Status end_doc() override { return s_.step("end_doc"); }
  Status wait_printed() override { return s_.step("wait_printed"); }

 private:
  // A reference, so the spooler must outlive the jobs it hands out.
  FakeSpooler& s_;
};

Result<std::unique_ptr<PrintJob>> FakeSpooler::open(const std::string& name) {
  // When opening fails no job is created, and so no "close" appears in the log.
  if (Status s = step("open", name); !s.ok()) return s.error();
  return std::unique_ptr<PrintJob>(std::make_unique<FakeJob>(*this));
}

struct SignedIn {
  AuthState auth;
  // Sets the session directly, so these tests need neither a store nor a sign-in.
  SignedIn() { auth.session = SessionUser{"u1", "Dona", "admin"}; }
};

// The log of a complete print on queue "T" with one byte of data and 5 as the last request value,
// which turns up as the document name.
const std::vector<std::string> kWholeJob = {"state:T",    "open:T",       "start_doc:5",
                                            "start_page", "write:1",      "end_page",
                                            "end_doc",    "wait_printed", "close"};

TEST(PrinterCommands, NeedASession) {
  FakeSpooler spooler;
  spooler.names = {"Termica"};
  AuthState nobody;
  for (const Result<Json>& r : {list_printers(spooler, nobody), default_printer(spooler, nobody),
                                print_raw(spooler, nobody, {std::string("Termica"), {1}, 1})}) {
    ASSERT_FALSE(r.ok());
    EXPECT_EQ("Sessão expirada. Entre novamente.", r.error().text());
  }
  EXPECT_TRUE(spooler.log.empty());
}

TEST(PrinterCommands, ListAndDefaultFollowTheListedNames) {
  SignedIn s;
  struct {
    std::vector<std::optional<std::string>> names;
    std::optional<std::string> default_one;
    Json listed;
    // The empty text answers both for no default at all and for one that is not in the list, such
    // as "Sumiu".
    std::string wanted_default;
  } cases[] = {
      {{}, std::nullopt, Json::array(), ""},
      {{"Termica", std::nullopt, "Tinta"}, "Tinta", Json{"Termica", "Tinta"}, "Tinta"},
      {{"TermicaA", "Termica"}, "Termica", Json{"TermicaA", "Termica"}, "Termica"},
      {{"Termica"}, std::nullopt, Json{"Termica"}, ""},
      {{"Termica"}, "Sumiu", Json{"Termica"}, ""},
  };
  // With "TermicaA" listed before "Termica", the default must be matched by its whole name and not
  // by its beginning.
  for (const auto& c : cases) {
    FakeSpooler spooler;
    spooler.names = c.names;
    spooler.default_one = c.default_one;
    EXPECT_EQ(c.listed, list_printers(spooler, s.auth).value()) << c.listed;
    EXPECT_EQ(Json(c.wanted_default), default_printer(spooler, s.auth).value()) << c.listed;
  }
}

TEST(PrintRaw, ChoosesThePrinterByTrimmedExactNameOrTheDefault) {
  const std::string kNotFound = "Impressora não encontrada.";
  const std::string kNoneChosen =
      "Nenhuma impressora escolhida: escolha a impressora térmica nas Configurações.";
  struct {
    // A missing or blank name falls back to the default, and a no-break space counts as blank. "
    // Termica 80\n" opens "Termica 80", but "termica 80" is refused for its letter case and
    // "Termica" for being only part of a name.
    std::optional<std::string> printer;
    std::optional<std::string> default_one;
    std::string opened;  // else "refused" is the answer
    std::string refused;
  } cases[] = {
      {std::nullopt, "Tinta", "Tinta", ""},
      {std::string(" \t\u00a0"), "Tinta", "Tinta", ""},
      {std::string("  Termica 80\n"), "Tinta", "Termica 80", ""},
      {std::string("termica 80"), "Tinta", "", kNotFound},
      {std::string("Termica"), "Tinta", "", kNotFound},
      {std::string(""), std::nullopt, "", kNoneChosen},
      {std::string(""), "Fora da lista", "", kNoneChosen},
  };
  for (const auto& c : cases) {
    SignedIn s;
    FakeSpooler spooler;
    // The nameless entry stands before "Tinta", so the search has to get past it to find the
    // default.
    spooler.names = {"Termica 80", std::nullopt, "Tinta"};
    spooler.default_one = c.default_one;
    Result<Json> r = print_raw(spooler, s.auth, {c.printer, {0x1b, 0x40}, 1765000000000});
    std::string tag = c.printer.value_or("(null)");
    if (c.opened.empty()) {
      ASSERT_FALSE(r.ok()) << tag;
      EXPECT_EQ(c.refused, r.error().text()) << tag;
      // A refusal over the name comes before the queue is even asked for its state.
      EXPECT_TRUE(spooler.log.empty()) << tag;
    } else {
      ASSERT_OK(r) << tag;
      EXPECT_EQ((std::vector<std::string>{"state:" + c.opened, "open:" + c.opened,
                                          "start_doc:1765000000000", "start_page", "write:2",
                                          "end_page", "end_doc", "wait_printed", "close"}),
                spooler.log)
          << tag;
    }
  }
}

// A refused print used to come back as sent: every step's failure must
// reach the caller with its own reason, and nothing after it runs.
TEST(PrintRaw, EveryFailingStepIsReportedWithItsReason) {
  struct {
    const char* step;
    size_t steps_run;  // of kWholeJob, before "close"
  } cases[] = {
      {"printers", 0},   {"default", 0}, {"state", 1},    {"open", 2},    {"start_doc", 3},
      {"start_page", 4}, {"write", 5},   {"end_page", 6}, {"end_doc", 7}, {"wait_printed", 8},
  };
  for (const auto& c : cases) {
    SignedIn s;
    FakeSpooler spooler;
    spooler.names = {"T"};
    spooler.default_one = "T";
    spooler.failing = c.step;
    // No printer is named, so the default has to be looked up; otherwise the "default" step would
    // never be reached and could not fail.
    Result<Json> r = print_raw(spooler, s.auth, {std::nullopt, {1}, 5});
    ASSERT_FALSE(r.ok()) << c.step;
    EXPECT_EQ(std::string("falhou: ") + c.step, r.error().text());
    // For "start_page" the count is 4: state, open, start_doc and start_page are logged, the last
    // being the one that failed, and then "close".
    std::vector<std::string> want(kWholeJob.begin(), kWholeJob.begin() + c.steps_run);
    // Opening is step 2, and a job exists only once it has succeeded, so "close" is expected from
    // step 3 onwards.
    if (c.steps_run > 2) want.push_back("close");
    EXPECT_EQ(want, spooler.log) << c.step;
  }
}

// A paused or refusing queue used to be named without the way out: the
// text says how to resume it, in the print system's own terms.
TEST(PrintRaw, RefusesQueuesThatWouldHoldTheJob) {
  const std::string page = "http://localhost:631/printers/Termica%2080";
  struct {
    // The values stand for accepting jobs, paused, and offline, followed by the queue's web page.
    // The last case sets refusing, paused and offline together, and being offline is what gets
    // named.
    QueueState state;
    // Without a web page the browser advice falls away and only the terminal command remains. The
    // command quotes the name because it contains a space.
    std::string text;
  } cases[] = {
      {{true, true, false, page},
       "A impressora “Termica 80” está pausada no sistema de impressão (CUPS). Para retomar, abra "
       "http://localhost:631/printers/Termica%2080 no navegador e escolha “Retomar impressora” no "
       "menu “Manutenção”, ou digite no terminal: cupsenable 'Termica 80'"},
      {{true, true, false, ""},
       "A impressora “Termica 80” está pausada no sistema de impressão (CUPS). Para retomar, "
       "digite no terminal: cupsenable 'Termica 80'"},
      {{false, false, false, page},
       "A impressora “Termica 80” não está aceitando trabalhos no sistema de impressão (CUPS). "
       "Para "
       "voltar a aceitar, abra http://localhost:631/printers/Termica%2080 no navegador e escolha "
       "“Aceitar trabalhos” no menu “Manutenção”, ou digite no terminal: cupsaccept 'Termica 80'"},
      {{false, true, true, page}, "A impressora está desligada ou desconectada: Termica 80"},
  };
  for (const auto& c : cases) {
    SignedIn s;
    FakeSpooler spooler;
    spooler.names = {"Termica 80"};
    spooler.state = c.state;
    Result<Json> r = print_raw(spooler, s.auth, {std::string("Termica 80"), {1}, 5});
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(c.text, r.error().text());
    // Only the state was asked for: the refusal comes before a job is opened, so nothing is left
    // waiting in the queue.
    EXPECT_EQ(std::vector<std::string>{"state:Termica 80"}, spooler.log) << c.text;
  }
}

TEST(PrintRaw, AnEmptyByteListIsStillAWholeJob) {
  SignedIn s;
  FakeSpooler spooler;
  spooler.names = {"T"};
  EXPECT_OK(print_raw(spooler, s.auth, {std::string("T"), {}, 5}));
  // Index 4 is the write step, after state, open, start_doc and start_page; it runs even with no
  // bytes to send.
  EXPECT_EQ("write:0", spooler.log[4]);
  EXPECT_EQ("close", spooler.log.back());
}

// The real print system, with the scheduler address on a closed loopback
// port: no printers, and printing says why.
TEST(PrinterCommands, WithoutASchedulerThereAreNoPrinters) {
  test::PdvCmdDriver cmd;
  // The CUPS library takes its server from this variable, so a scheduler running on the test
  // machine does not affect the result.
  cmd.env["CUPS_SERVER"] = "127.0.0.1:9";
  // The administrator is created first because the printer commands refuse to work without a
  // session.
  std::vector<std::string> got = cmd.run({
      test::call("bootstrap_admin", {{"name", "Dona"}, {"pin", "111111"}}),
      test::call("list_printers"),
      test::call("default_printer"),
      test::call("print_raw", {{"printer", nullptr}, {"data", {27, 64}}}),
      test::call("print_raw", {{"printer", "Termica"}, {"data", {256}}}),
  });
  EXPECT_EQ(test::ok(Json::array()), got[1]);
  EXPECT_EQ(test::ok(""), got[2]);
  EXPECT_EQ(test::err("O serviço de impressão (CUPS) não está em execução."), got[3]);
  // 256 is one more than a byte can hold, so the call is turned away for its argument and the
  // answer is not the print system's error.
  EXPECT_NE(std::string::npos, got[4].find("invalid args `data` for command `print_raw`"))
      << got[4];
}

}  // namespace
}  // namespace pdv
