// The printer commands over a fake print system, and over CUPS with no
// scheduler reachable.
#include "print/printer_commands.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "auth/auth_state.h"
#include "store/pdv_cmd_driver.h"
#include "testutil.h"
#include "util/printer_spooler.h"

namespace pdv {
namespace {

// Records every call of the jobs it opens, as "step:argument" lines.
class FakeSpooler : public PrinterSpooler {
 public:
  std::vector<std::optional<std::string>> names;
  std::optional<std::string> default_one;
  bool open_fails = false;
  bool start_doc_fails = false;
  bool start_page_fails = false;
  std::vector<std::string> log;

  std::vector<std::optional<std::string>> printers() override { return names; }
  std::optional<std::string> default_name() override { return default_one; }
  std::unique_ptr<PrintJob> open(const std::string& name) override;
};

class FakeJob : public PrintJob {
 public:
  explicit FakeJob(FakeSpooler& s) : s_(s) {}
  ~FakeJob() override { s_.log.push_back("close"); }
  bool start_doc(const std::string& doc) override {
    s_.log.push_back("start_doc:" + doc);
    return !s_.start_doc_fails;
  }
  bool start_page() override {
    s_.log.push_back("start_page");
    return !s_.start_page_fails;
  }
  bool write(const std::vector<uint8_t>& bytes) override {
    s_.log.push_back("write:" + std::to_string(bytes.size()));
    return true;
  }
  void end_page() override { s_.log.push_back("end_page"); }
  void end_doc() override { s_.log.push_back("end_doc"); }

 private:
  FakeSpooler& s_;
};

std::unique_ptr<PrintJob> FakeSpooler::open(const std::string& name) {
  log.push_back("open:" + name);
  if (open_fails) return nullptr;
  return std::make_unique<FakeJob>(*this);
}

struct SignedIn {
  AuthState auth;
  SignedIn() { auth.session = SessionUser{"u1", "Dona", "admin"}; }
};

const char* kOpenFailed = "PrintersError { message: \"OpenPrinterW failed\", kind: JobFailure }";
const char* kStartFailed =
    "PrintersError { message: \"StartDocPrinterW failed\", kind: JobFailure }";

TEST(PrinterCommands, NeedASession) {
  FakeSpooler spooler;
  spooler.names = {"Termica"};
  AuthState nobody;
  for (const Result<Json>& r :
       {list_printers(spooler, nobody), default_printer(spooler, nobody),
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
    std::string wanted_default;
  } cases[] = {
      {{}, std::nullopt, Json::array(), ""},
      {{"Termica", std::nullopt, "Tinta"}, "Tinta", Json{"Termica", "Tinta"}, "Tinta"},
      {{"TermicaA", "Termica"}, "Termica", Json{"TermicaA", "Termica"}, "Termica"},
      {{"Termica"}, std::nullopt, Json{"Termica"}, ""},
      {{"Termica"}, "Sumiu", Json{"Termica"}, ""},
  };
  for (const auto& c : cases) {
    FakeSpooler spooler;
    spooler.names = c.names;
    spooler.default_one = c.default_one;
    EXPECT_EQ(c.listed, list_printers(spooler, s.auth).value()) << c.listed;
    EXPECT_EQ(Json(c.wanted_default), default_printer(spooler, s.auth).value()) << c.listed;
  }
}

TEST(PrintRaw, ChoosesThePrinterByTrimmedExactNameOrTheDefault) {
  struct {
    std::optional<std::string> printer;
    std::optional<std::string> default_one;
    std::string opened;  // "" = "Impressora não encontrada."
  } cases[] = {
      {std::nullopt, "Tinta", "Tinta"},
      {std::string(" \t\u00a0"), "Tinta", "Tinta"},
      {std::string("  Termica 80\n"), "Tinta", "Termica 80"},
      {std::string("termica 80"), "Tinta", ""},
      {std::string("Termica"), "Tinta", ""},
      {std::string(""), std::nullopt, ""},
      {std::string(""), "Fora da lista", ""},
  };
  for (const auto& c : cases) {
    SignedIn s;
    FakeSpooler spooler;
    spooler.names = {"Termica 80", std::nullopt, "Tinta"};
    spooler.default_one = c.default_one;
    Result<Json> r = print_raw(spooler, s.auth, {c.printer, {0x1b, 0x40}, 1765000000000});
    std::string tag = c.printer.value_or("(null)");
    if (c.opened.empty()) {
      ASSERT_FALSE(r.ok()) << tag;
      EXPECT_EQ("Impressora não encontrada.", r.error().text()) << tag;
      EXPECT_TRUE(spooler.log.empty()) << tag;
    } else {
      ASSERT_OK(r) << tag;
      EXPECT_EQ((std::vector<std::string>{"open:" + c.opened, "start_doc:1765000000000",
                                          "start_page", "write:2", "end_page", "end_doc",
                                          "close"}),
                spooler.log)
          << tag;
    }
  }
}

TEST(PrintRaw, StepsThatFailAndStepsThatAreNotReported) {
  SignedIn s;
  FakeSpooler open_fails;
  open_fails.names = {"T"};
  open_fails.open_fails = true;
  Result<Json> r = print_raw(open_fails, s.auth, {std::string("T"), {1}, 5});
  EXPECT_EQ(kOpenFailed, r.error().text());

  FakeSpooler doc_fails;
  doc_fails.names = {"T"};
  doc_fails.start_doc_fails = true;
  r = print_raw(doc_fails, s.auth, {std::string("T"), {1}, 5});
  EXPECT_EQ(kStartFailed, r.error().text());
  EXPECT_EQ((std::vector<std::string>{"open:T", "start_doc:5", "close"}), doc_fails.log);

  FakeSpooler page_fails;
  page_fails.names = {"T"};
  page_fails.start_page_fails = true;
  EXPECT_OK(print_raw(page_fails, s.auth, {std::string("T"), {1}, 5}));
  EXPECT_EQ((std::vector<std::string>{"open:T", "start_doc:5", "start_page", "end_doc", "close"}),
            page_fails.log);

  FakeSpooler empty;
  empty.names = {"T"};
  EXPECT_OK(print_raw(empty, s.auth, {std::string("T"), {}, 5}));
  EXPECT_EQ("write:0", empty.log[3]);
}

// The real print system, with the scheduler address on a closed loopback
// port: no printers, and the commands say so.
TEST(PrinterCommands, WithoutASchedulerThereAreNoPrinters) {
  test::PdvCmdDriver cmd;
  cmd.env["CUPS_SERVER"] = "127.0.0.1:9";
  std::vector<std::string> got = cmd.run({
      test::call("bootstrap_admin", {{"name", "Dona"}, {"pin", "111111"}}),
      test::call("list_printers"),
      test::call("default_printer"),
      test::call("print_raw", {{"printer", nullptr}, {"data", {27, 64}}}),
      test::call("print_raw", {{"printer", "Termica"}, {"data", {256}}}),
  });
  EXPECT_EQ(test::ok(Json::array()), got[1]);
  EXPECT_EQ(test::ok(""), got[2]);
  EXPECT_EQ(test::err("Impressora não encontrada."), got[3]);
  EXPECT_NE(std::string::npos, got[4].find("invalid args `data` for command `print_raw`")) << got[4];
}

}  // namespace
}  // namespace pdv
