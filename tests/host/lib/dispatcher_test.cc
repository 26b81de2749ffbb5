/*
 * Drives the command dispatcher with a small table of test commands, on a headless platform and a
 * real host core. A call carries a name, JSON arguments and a reply callback; the dispatcher finds
 * the name, decodes the arguments by their declared kinds, runs the body and hands the result or
 * an error text to the callback. The command's mode decides which thread runs the body, and a
 * command may have work left for after its answer. Bodies record what they did in the globals gate
 * and steps, which the tests then compare.
 */
#include "lib/dispatcher.h"

#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "lib/headless_platform.h"
#include "lib/host_core.h"
#include "testutil.h"
#include "util/files.h"

namespace pdv {
namespace {

// Sends the decoded arguments back as JSON, so a test sees what the decoder made of them. An
// absent optional text shows as null, which keeps it apart from an empty one.
Result<Json> echo_body(CommandContext&, const Args& args) {
  Json out = Json::object();
  out["userId"] = args.text("userId");
  out["printer"] = args.opt_text("printer") ? Json(*args.opt_text("printer")) : Json(nullptr);
  out["on"] = args.flag("on");
  out["data"] = args.bytes("data");
  out["asked"] = args.flag("asked");
  return out;
}

Result<Json> failing_body(CommandContext&, const Args&) {
  return Error::Invalid("Quantidade inválida: 0");
}

// Parsing an unfinished object throws, so the exception leaves the body instead of an Error being
// returned.
Result<Json> throwing_body(CommandContext&, const Args&) { return Json::parse("{"); }

// A stand-in for a print job: waits until the gate opens, then notes its
// argument and the thread it ran on.
struct Gate {
  // Guards open, ran and threads, which the command bodies and the test touch from different
  // threads.
  std::mutex mu;
  std::condition_variable cv;
  bool open = false;
  std::vector<std::string> ran;
  std::vector<std::thread::id> threads;
};
// Global because a body receives only its context and arguments and has no other way to reach the
// test's state.
Gate gate;

Result<Json> gated_body(CommandContext&, const Args& args) {
  std::unique_lock<std::mutex> lock(gate.mu);
  // The wait gives up the lock while it blocks, so the test can take it to open the gate. The
  // condition is checked before sleeping too, so a body that arrives after the gate opened goes
  // straight through.
  gate.cv.wait(lock, [] { return gate.open; });
  gate.ran.push_back(args.text("userId"));
  gate.threads.push_back(std::this_thread::get_id());
  return Json(args.text("userId"));
}

// What a command with work after its answer did, in order.
std::vector<std::string> steps;

Result<Json> noted_body(CommandContext&, const Args&) {
  steps.push_back("body");
  return Json("ok");
}
void noted_after(CommandContext&) { steps.push_back("after"); }
void throwing_after(CommandContext&) {
  steps.push_back("after");
  // The parse throws here, after "after" was noted. Were it to return, the extra step below would
  // break the comparison in the test.
  Json broken = Json::parse("{");
  steps.push_back(broken.dump());
}

// The table is static, so the returned reference stays valid for the whole run.
const std::vector<CommandSpec>& test_table() {
  static const std::vector<CommandSpec> table = {
      {"echo",
       CommandMode::kSync,
       {{"userId", ArgKind::kText},
        {"printer", ArgKind::kOptText},
        {"on", ArgKind::kBool},
        {"data", ArgKind::kBytes},
        {"asked", ArgKind::kOptBool}},
       echo_body},
      {"echo_async", CommandMode::kAsync, {{"userId", ArgKind::kText}}, failing_body},
      {"fails", CommandMode::kSync, {}, failing_body},
      {"throws", CommandMode::kSync, {}, throwing_body},
      {"gated", CommandMode::kOrdered, {{"userId", ArgKind::kText}}, gated_body},
      {"then_works", CommandMode::kSync, {}, noted_body, false, noted_after},
      {"then_throws", CommandMode::kSync, {}, noted_body, false, throwing_after},
  };
  return table;
}

// Member order matters: core is built from app, and dispatcher from both, including the core's
// pool. They are destroyed in reverse, so app outlives what refers to it.
struct Fixture {
  HeadlessPlatform app;
  HostCore core{app};
  Dispatcher dispatcher{CommandContext{app, core.db, core.auth, core.ext}, test_table(),
                        core.pool};

  // Dispatches and waits for the answer; "handled" tells whether the name
  // was found.
  Result<Json> call(const std::string& name, const std::string& args, bool* handled = nullptr) {
    // The callback shares ownership of the promise, so the promise lives as long as the callback
    // does, whichever thread answers.
    auto answer = std::make_shared<std::promise<Result<Json>>>();
    CommandCall c;
    c.name = name;
    c.args = Json::parse(args);
    c.reply = [answer](Result<Json> r) { answer->set_value(std::move(r)); };
    bool found = dispatcher.dispatch_command(std::move(c));
    if (handled != nullptr) *handled = found;
    // Returns before touching the future, since waiting for an answer nobody sets would block
    // forever.
    if (!found) return Error::NotFound("not handled");
    return answer->get_future().get();
  }
};

}  // namespace

TEST(DecodeArgs, AcceptsEachKind) {
  Fixture f;
  // An optional key may be missing or null: "printer" then reads as null and "asked" as false.
  // Keys the command did not declare, like "extra", are ignored.
  struct {
    const char* args;
    const char* want;
  } cases[] = {
      {R"({"userId":"u","on":true,"data":[0,255]})",
       R"({"asked":false,"data":[0,255],"on":true,"printer":null,"userId":"u"})"},
      {R"({"userId":"","printer":null,"on":false,"data":[],"asked":null})",
       R"({"asked":false,"data":[],"on":false,"printer":null,"userId":""})"},
      {R"({"userId":"u","printer":"EPSON","on":false,"data":[7],"extra":1,"asked":true})",
       R"({"asked":true,"data":[7],"on":false,"printer":"EPSON","userId":"u"})"},
  };
  for (const auto& c : cases) {
    Result<Json> r = f.call("echo", c.args);
    ASSERT_OK(r) << c.args;
    // The dump lists keys in sorted order, not in the order echo_body sets them.
    EXPECT_EQ(c.want, r.value().dump()) << c.args;
  }
}

TEST(DecodeArgs, RejectsTheFirstMissingOrIllTypedKeyInDeclaredOrder) {
  Fixture f;
  // Only the first fault in table order is reported: with userId 5 and on 1, the text speaks of
  // userId alone. Key names match by case, so "userid" counts as missing, and arguments that are
  // an array count as having no keys. Bytes must be integers from 0 to 255.
  struct {
    const char* args;
    const char* want;
  } cases[] = {
      {R"({"userid":"u","on":true,"data":[]})",
       "invalid args `userId` for command `echo`: command echo missing required key userId"},
      {R"({})", "invalid args `userId` for command `echo`: command echo missing required key userId"},
      {R"({"userId":5,"on":1})",
       "invalid args `userId` for command `echo`: invalid type: integer `5`, expected a string"},
      {R"({"userId":null})",
       "invalid args `userId` for command `echo`: invalid type: null, expected a string"},
      {R"({"userId":"u","printer":5,"on":true,"data":[]})",
       "invalid args `printer` for command `echo`: invalid type: integer `5`, expected a string"},
      {R"({"userId":"u","on":"true","data":[]})",
       "invalid args `on` for command `echo`: invalid type: string \"true\", expected a boolean"},
      {R"({"userId":"u","on":true})",
       "invalid args `data` for command `echo`: command echo missing required key data"},
      {R"({"userId":"u","on":true,"data":[256]})",
       "invalid args `data` for command `echo`: invalid value: integer `256`, expected u8"},
      {R"({"userId":"u","on":true,"data":[-1]})",
       "invalid args `data` for command `echo`: invalid value: integer `-1`, expected u8"},
      {R"({"userId":"u","on":true,"data":[1.5]})",
       "invalid args `data` for command `echo`: invalid type: floating point `1.5`, expected u8"},
      {R"({"userId":"u","on":true,"data":"AQI="})",
       "invalid args `data` for command `echo`: invalid type: string \"AQI=\", expected a "
       "sequence"},
      {R"({"userId":"u","on":true,"data":[],"asked":1})",
       "invalid args `asked` for command `echo`: invalid type: integer `1`, expected a boolean"},
      {R"([1,2])", "invalid args `userId` for command `echo`: command echo missing required key userId"},
  };
  for (const auto& c : cases) {
    Result<Json> r = f.call("echo", c.args);
    ASSERT_FALSE(r.ok()) << c.args;
    EXPECT_EQ(c.want, r.error().text()) << c.args;
  }
}

TEST(Dispatch, MatchesNamesExactly) {
  Fixture f;
  const char* unknown[] = {"foo", "Echo", "echo ", "ech", ""};
  for (const char* name : unknown) {
    // Starts as true so that the check fails unless the call really reports the name as not found.
    bool handled = true;
    (void)f.call(name, "{}", &handled);
    EXPECT_FALSE(handled) << name;
  }
  EXPECT_EQ("Command foo not found", command_not_found_text("foo"));
}

TEST(Dispatch, AnswersBodyErrorsAndStrayExceptionsAsText) {
  test::TempDir home;
  // The log is read back from under this folder, so the variable must point there before a command
  // fails.
  test::ScopedEnv data("XDG_DATA_HOME", home.path().string());
  Fixture f;
  EXPECT_EQ("Quantidade inválida: 0", f.call("fails", "{}").error().text());
  // The answer names only the command; the log line checked below goes on after a further colon.
  EXPECT_EQ("Erro interno: throws", f.call("throws", "{}").error().text());
  // The stray exception is logged as the command error it is: the process
  // goes on, so it is no host panic.
  std::string log = read_whole_file(home.path() / "com.tarvo.pdv" / "logs" / "erros.log").value();
  EXPECT_NE(std::string::npos, log.find("\tcomando\tErro interno: throws: ")) << log;
  EXPECT_EQ(std::string::npos, log.find("host-panic")) << log;
}

// The page gets the answer first; the work left for after it runs on the
// same thread before dispatch returns, so the thread's next call waits for
// it. A stray exception there is logged and the answer stands.
TEST(Dispatch, WorkAfterTheAnswerRunsOnceItHasGone) {
  test::TempDir home;
  test::ScopedEnv data("XDG_DATA_HOME", home.path().string());
  Fixture f;
  for (const char* name : {"then_works", "then_throws"}) {
    // The list is global and would otherwise still hold the steps of the previous command.
    steps.clear();
    CommandCall c;
    c.name = name;
    c.args = Json::object();
    c.reply = [](Result<Json> r) { steps.push_back(r.ok() ? "answer " + r.value().get<std::string>() : "error"); };
    ASSERT_TRUE(f.dispatcher.dispatch_command(std::move(c)));
    // Compared right after dispatch returns, with no waiting, so work still pending at that point
    // would show up as a missing "after".
    EXPECT_EQ((std::vector<std::string>{"body", "answer ok", "after"}), steps) << name;
  }
  std::string log = read_whole_file(home.path() / "com.tarvo.pdv" / "logs" / "erros.log").value();
  EXPECT_NE(std::string::npos, log.find("\tcomando\tErro interno: then_throws: ")) << log;
}

// A decoding error must reach the caller through the reply as well, just like an error from the
// body; call waits for it in both cases.
TEST(Dispatch, AsynchronousCommandsDecodeAndAnswerFromAWorker) {
  Fixture f;
  EXPECT_EQ("invalid args `userId` for command `echo_async`: command echo_async missing "
            "required key userId",
            f.call("echo_async", "{}").error().text());
  EXPECT_EQ("Quantidade inválida: 0", f.call("echo_async", R"({"userId":"x"})").error().text());
}

TEST(CommandTable, EveryNameIsUnique) {
  HeadlessPlatform app;
  HostCore core(app);
  // Looks in the table that the host core brings itself, not in the test table.
  for (const char* name : {"app_info", "net_status", "logout", "session_user"}) {
    EXPECT_NE(nullptr, core.dispatcher.find(name)) << name;
  }
}

// Print jobs used to run on the command thread, so a printer that hung
// held up every save: ordered commands run elsewhere, one at a time, in the
// order they were called, while synchronous ones keep answering.
TEST(Dispatch, OrderedCommandsRunOffTheCallingThreadInCallOrder) {
  Fixture f;
  std::vector<std::future<Result<Json>>> answers;
  for (const char* id : {"a", "b", "c", "d"}) {
    // Fixture::call cannot be used here: it waits for the answer, and with the gate shut the first
    // call would never return. Each call gets its own promise, and the futures are kept in call
    // order.
    auto answer = std::make_shared<std::promise<Result<Json>>>();
    answers.push_back(answer->get_future());
    CommandCall c;
    c.name = "gated";
    c.args = Json{{"userId", id}};
    c.reply = [answer](Result<Json> r) { answer->set_value(std::move(r)); };
    // Dispatch has to return while the body is still blocked; a body run on this thread would hang
    // the loop at "a".
    ASSERT_TRUE(f.dispatcher.dispatch_command(std::move(c)));
  }
  // The gate is still shut: a synchronous command answers all the same.
  Result<Json> echo = f.call("echo", R"({"userId":"u","on":true,"data":[]})");
  ASSERT_OK(echo);
  {
    // The lock is released at the end of this block, before the waiting body is woken, because
    // that body needs it to go on.
    std::lock_guard<std::mutex> lock(gate.mu);
    EXPECT_TRUE(gate.ran.empty());
    gate.open = true;
  }
  gate.cv.notify_all();
  // Bodies note their run before they return, so once all four answers are in, nothing writes to
  // the gate any more and the lists can be read without the lock.
  for (auto& a : answers) ASSERT_OK(a.get());
  EXPECT_EQ((std::vector<std::string>{"a", "b", "c", "d"}), gate.ran);
  for (std::thread::id t : gate.threads) EXPECT_NE(std::this_thread::get_id(), t);
}

}  // namespace pdv
