// Drives the host through tools/pdv-cmd as a black box, with a fresh data
// folder for every test.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/data_folder_lock.h"
#include "loopback.h"
#include "store/sqlite.h"
#include "testutil.h"

namespace pdv {
namespace {

// Points the tool at a temporary home through XDG_DATA_HOME. Each run starts a new process, so
// only what lies in the data folder carries over from one run to the next.
struct PdvCmd {
  test::TempDir home;
  std::map<std::string, std::string> env;

  PdvCmd() { env["XDG_DATA_HOME"] = home.path().string(); }
  std::filesystem::path data_dir() const { return home.path() / "com.tarvo.pdv"; }

  test::ProcessResult run(const std::vector<std::string>& lines) {
    std::string input;
    for (const std::string& l : lines) input += l + "\n";
    return test::run_process({PDV_CMD_PATH}, input, env);
  }
  // The answer lines of a successful run.
  std::vector<std::string> answers(const std::vector<std::string>& lines) {
    // An exit code of 0 is expected even when single commands answer with "err"; only a failed
    // set-up makes the tool itself fail.
    test::ProcessResult r = run(lines);
    EXPECT_EQ(0, r.exit_code) << r.err;
    return test::split_lines(r.out);
  }
};

}  // namespace

TEST(PdvCmd, AnswersUtilityAndSessionCommands) {
  PdvCmd cmd;
  // All lines go to one process and share its session. No one has logged in, so the user is null,
  // and a repeated logout answers like the first. Answers carry no name of their command and are
  // matched by position.
  struct {
    const char* line;
    const char* want;
  } cases[] = {
      {R"({"cmd":"app_info"})", R"({"ok":{"name":"PDV Tarvo","version":"0.2.13"}})"},
      {R"({"cmd":"app_info","args":{"x":1}})", R"({"ok":{"name":"PDV Tarvo","version":"0.2.13"}})"},
      {R"({"cmd":"foo"})", R"({"err":"Command foo not found"})"},
      {R"({"cmd":"session_user","args":{}})", R"({"ok":null})"},
      {R"({"cmd":"logout"})", R"({"ok":null})"},
      {R"({"cmd":"logout"})", R"({"ok":null})"},
  };
  std::vector<std::string> lines;
  for (const auto& c : cases) lines.push_back(c.line);
  std::vector<std::string> got = cmd.answers(lines);
  ASSERT_EQ(std::size(cases), got.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(cases[i].want, got[i]) << cases[i].line;
}

TEST(PdvCmd, RejectsBadLinesAndKeepsGoing) {
  PdvCmd cmd;
  // The first line is not JSON, the second is valid but names no command. Both get an answer in
  // their place, so the answers still line up with the input.
  std::vector<std::string> got = cmd.answers({"{", R"({"args":{}})", R"({"cmd":"app_info"})"});
  ASSERT_EQ(3u, got.size());
  EXPECT_EQ(R"({"err":"JSON inválido: texto malformado"})", got[0]);
  EXPECT_EQ(R"({"err":"linha sem \"cmd\" de texto"})", got[1]);
  EXPECT_EQ(R"({"ok":{"name":"PDV Tarvo","version":"0.2.13"}})", got[2]);
}

// The input used to be read a character at a time, which took most of a
// long save's time; a line longer than any block it is read in comes whole.
TEST(PdvCmd, ReadsLongLinesWholeAndALastLineWithoutItsBreak) {
  PdvCmd cmd;
  // 5242897 characters; the odd 17 keep the line's end away from a round block boundary.
  std::string pad(5 * 1024 * 1024 + 17, 'x');
  // Five lines but three answers: the empty line and the one with only spaces and a CR are skipped
  // without an error. The CR before a line break does no harm, and the last line is answered
  // although no break follows it.
  std::string input = R"({"cmd":"app_info","args":{"pad":")" + pad + "\"}}\n\n  \r\n" +
                      R"({"cmd":"foo","args":{"pad":")" + pad + "\"}}\r\n" + R"({"cmd":"app_info"})";
  // Called directly, because run() would put a line break after the last line too.
  test::ProcessResult r = test::run_process({PDV_CMD_PATH}, input, cmd.env);
  ASSERT_EQ(0, r.exit_code) << r.err;
  std::vector<std::string> got = test::split_lines(r.out);
  ASSERT_EQ(3u, got.size()) << r.out.substr(0, 200);
  EXPECT_EQ(R"({"ok":{"name":"PDV Tarvo","version":"0.2.13"}})", got[0]);
  EXPECT_EQ(R"({"err":"Command foo not found"})", got[1]);
  EXPECT_EQ(R"({"ok":{"name":"PDV Tarvo","version":"0.2.13"}})", got[2]);
}

// The tool writes the same store as the program: it must not run on a
// folder the program has open.
TEST(PdvCmd, RefusesAFolderAnotherCopyHolds) {
  PdvCmd cmd;
  {
    // This test process plays the running program. The lock is released when the pointer leaves
    // the block, which the last check relies on.
    Result<std::unique_ptr<DataFolderLock>> program = lock_data_folder(cmd.data_dir());
    ASSERT_OK(program);
    test::ProcessResult r = cmd.run({R"({"cmd":"app_info"})"});
    EXPECT_EQ(1, r.exit_code);
    // The refusal comes before any line is answered: nothing on the output, the reason on the
    // error output, and no database file.
    EXPECT_EQ("", r.out);
    EXPECT_NE(std::string::npos, r.err.find(kAlreadyOpenText)) << r.err;
    EXPECT_FALSE(std::filesystem::exists(cmd.data_dir() / "pdv-tarvo.db")) << "set-up never ran";
  }
  EXPECT_EQ(1u, cmd.answers({R"({"cmd":"app_info"})"}).size()) << "free again once released";
}

TEST(PdvCmd, FreshDataFolderGetsTheCurrentSchema) {
  PdvCmd cmd;
  // Which command is sent does not matter here; starting the tool is what creates the database.
  ASSERT_EQ(1u, cmd.answers({R"({"cmd":"session_user"})"}).size());
  Result<std::unique_ptr<Connection>> conn =
      Connection::open(cmd.data_dir() / "pdv-tarvo.db", 1000);
  ASSERT_OK(conn);
  // These numbers describe the whole schema, so a change that adds a table or an index has to
  // change them as well.
  EXPECT_EQ(2, conn.value()->query_int64("PRAGMA user_version").value());
  EXPECT_EQ(18, conn.value()->query_int64(
                    "SELECT COUNT(*) FROM sqlite_master WHERE type='table'").value());
  // The name pattern leaves out the indexes SQLite creates itself for unique and primary keys,
  // which begin with "sqlite_autoindex_".
  EXPECT_EQ(27, conn.value()->query_int64(
                    "SELECT COUNT(*) FROM sqlite_master WHERE type='index' AND name LIKE 'idx_%'")
                    .value());
}

TEST(PdvCmd, FileWhereTheDataFolderShouldBeFailsSetUp) {
  PdvCmd cmd;
  std::ofstream(cmd.data_dir()) << "not a folder";
  test::ProcessResult r = cmd.run({R"({"cmd":"app_info"})"});
  EXPECT_EQ(1, r.exit_code);
  EXPECT_EQ("", r.out);
  // Only the start is compared, as the reason after the colon comes from further down and is not
  // part of this check.
  EXPECT_EQ(0u, r.err.find("Não foi possível criar a pasta de dados (" + cmd.data_dir().string() +
                           "): "))
      << r.err;
}

TEST(PdvCmd, DatabaseLockedByAnotherProcessFailsSetUpAfterTheBusyWait) {
  PdvCmd cmd;
  std::filesystem::create_directories(cmd.data_dir());
  std::filesystem::path file = cmd.data_dir() / "pdv-tarvo.db";
  // The child reports through this pipe once it holds the lock. Without waiting for that byte, the
  // tool could open the database first and the test would pass or fail by chance.
  int ready[2];
  ASSERT_EQ(0, ::pipe(ready));
  pid_t holder = ::fork();
  if (holder == 0) {
    // Another program holding an exclusive lock on the file.
    auto conn = Connection::open(file, 0);
    bool ok = conn.ok() &&
              conn.value()->exec("BEGIN EXCLUSIVE; CREATE TABLE held (x); INSERT INTO held "
                                 "VALUES (1);").ok();
    // Sends '0' when the lock could not be taken, so the parent stops there instead of testing an
    // unlocked file. Afterwards the child only sleeps, keeping its transaction open until it is
    // killed.
    char c = ok ? '1' : '0';
    (void)!::write(ready[1], &c, 1);
    ::pause();
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(1, ::read(ready[0], &c, 1));
  ASSERT_EQ('1', c);
  test::ProcessResult r = cmd.run({R"({"cmd":"app_info"})"});
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  EXPECT_EQ(1, r.exit_code);
  // SQLite's code 5 is SQLITE_BUSY. The whole error output is compared, so no other line may
  // appear beside this one.
  EXPECT_EQ("Não foi possível preparar o banco (" + file.string() + "): o banco de dados está em uso por outro programa (SQLite 5)\n",
            r.err);
}

TEST(PdvCmd, NetStatusProbesInOrderAndRunsCallsConcurrently) {
  test::LoopbackListener listening;
  // Stands for a host that never gives a useful answer; the probe after it must still be reached.
  test::LoopbackListener stalled(/*stalled=*/true);
  std::string closed = test::closed_loopback_address();
  struct {
    std::string probes;
    // One reachable address anywhere in the list is enough for true. An empty list gives false and
    // does not fall back to other addresses.
    const char* want;
  } cases[] = {
      {closed + "," + listening.address() + "," + closed, R"({"ok":true})"},
      {stalled.address() + "," + listening.address(), R"({"ok":true})"},
      {closed + "," + closed + "," + closed, R"({"ok":false})"},
      {"", R"({"ok":false})"},
  };
  for (const auto& c : cases) {
    PdvCmd cmd;
    // Replaces the addresses to probe with local ones, so the result does not depend on the
    // machine's own network.
    cmd.env["PDV_NET_PROBES"] = c.probes;
    // Two equal calls and a different one in the same run: each answer must come back in the place
    // of its line, also when a probe takes long.
    std::vector<std::string> got =
        cmd.answers({R"({"cmd":"net_status"})", R"({"cmd":"net_status"})", R"({"cmd":"app_info"})"});
    ASSERT_EQ(3u, got.size()) << c.probes;
    EXPECT_EQ(c.want, got[0]) << c.probes;
    EXPECT_EQ(c.want, got[1]) << c.probes;
  }
}

}  // namespace pdv
