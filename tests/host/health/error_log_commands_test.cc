/*
 * Writes client errors to a log file and reads them back, checking who may do which.
 * log_client_error needs no session and answers null even when nothing can be written, while
 * recent_errors wants an administrator or manager and does report failures. Both find the log
 * through the platform's data folder, which the tests choose or make fail. The last test sends the
 * same commands through pdv-cmd. A log line is a time in digits, the kind and the message,
 * separated by tabs.
 */
#include "health/error_log_commands.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <regex>

#include "auth/session.h"
#include "lib/headless_platform.h"
#include "store/pdv_cmd_driver.h"
#include "telemetry/error_log.h"
#include "testutil.h"

namespace pdv {
namespace {

namespace fs = std::filesystem;

// Answers data_dir with the Result it was given, so a test can supply a folder or an error.
class FixedDirPlatform : public HeadlessPlatform {
 public:
  explicit FixedDirPlatform(Result<fs::path> dir) : dir_(std::move(dir)) {}
  Result<fs::path> data_dir() override { return dir_; }

 private:
  Result<fs::path> dir_;
};

void sign_in(AuthState& auth, const std::string& role) {
  set_session(auth, SessionUser{"u1", "Ana", role});
}

// Runs the test body with a fresh current folder, to see whether anything
// landed in it.
class InEmptyCwd {
 public:
  InEmptyCwd() : old_(fs::current_path()) { fs::current_path(tmp_.path()); }
  // The destructor body runs before tmp_ is destroyed, so the process has left the folder by then.
  ~InEmptyCwd() { fs::current_path(old_); }
  bool untouched() const { return fs::is_empty(tmp_.path()); }

 private:
  test::TempDir tmp_;
  fs::path old_;
};

}  // namespace

TEST(LogClientError, WritesOneLineWithoutASession) {
  test::TempDir tmp;
  // Nothing has created "dados" yet, so the command must make it and the logs folder itself.
  FixedDirPlatform app(tmp.path() / "dados");
  Result<Json> got = log_client_error(app, {"js", "x is undefined @ app.js:10:5\nmais"});
  ASSERT_OK(got);
  EXPECT_EQ(Json(nullptr), got.value());
  std::string text = test::file_text(tmp.path() / "dados" / "logs" / "erros.log");
  // The line feed in the message becomes a space, which keeps one error to one line. regex_match
  // covers the whole file, so a second line would fail.
  EXPECT_TRUE(std::regex_match(text, std::regex("[0-9]+\tjs\tx is undefined @ app.js:10:5 mais\n")))
      << text;
}

TEST(LogClientError, WithoutADataFolderAnswersNullAndWritesNothing) {
  // Without a data folder, a path built from an empty one would be relative and land in the
  // current folder.
  InEmptyCwd cwd;
  FixedDirPlatform app(Error::Internal("sem pasta"));
  Result<Json> got = log_client_error(app, {"js", "boom"});
  ASSERT_OK(got);
  EXPECT_EQ(Json(nullptr), got.value());
  EXPECT_TRUE(cwd.untouched());
}

TEST(LogClientError, AnUnwritableLogIsNoFailure) {
  test::TempDir tmp;
  fs::create_directories(tmp.path() / "logs" / "erros.log");  // a folder in the file's place
  FixedDirPlatform app(tmp.path());
  Result<Json> got = log_client_error(app, {"save", "falhou"});
  ASSERT_OK(got);
  EXPECT_EQ(Json(nullptr), got.value());
}

TEST(RecentErrors, GuardedForAdministratorsAndManagers) {
  test::TempDir tmp;
  FixedDirPlatform app(tmp.path());
  // No log is ever written in this folder, so the permitted roles also show what a missing file
  // gives.
  struct {
    const char* role;  // nullptr: nobody signed in
    const char* want_error;
  } cases[] = {{nullptr, "Sessão expirada. Entre novamente."},
               {"operador", "Sem permissão para esta operação."},
               {"admin", nullptr},
               {"gerente", nullptr}};
  for (const auto& c : cases) {
    AuthState auth;
    if (c.role != nullptr) sign_in(auth, c.role);
    Result<Json> got = recent_errors(app, auth);
    if (c.want_error != nullptr) {
      ASSERT_FALSE(got.ok()) << c.role;
      EXPECT_EQ(c.want_error, got.error().text());
    } else {
      ASSERT_OK(got);
      EXPECT_EQ(Json::array(), got.value()) << "no log yet is an empty list";
    }
  }
}

// Unlike log_client_error, which hides this failure, reading passes the platform's text on.
TEST(RecentErrors, ADataFolderFailureIsItsText) {
  FixedDirPlatform app(Error::Internal("HOME não definido"));
  AuthState auth;
  sign_in(auth, "admin");
  Result<Json> got = recent_errors(app, auth);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ("HOME não definido", got.error().text());
}

TEST(RecentErrors, ReadsOnlyTheCurrentGenerationNewestFirst) {
  test::TempDir tmp;
  FixedDirPlatform app(tmp.path());
  fs::path log = error_log_path(tmp.path());
  fs::create_directories(log.parent_path());
  // A line in the rotated file, which must not turn up among the results.
  std::ofstream(rotated_error_log_path(log)) << "1\tjs\tantigo\n";
  // Writes 35 errors, e0 to e34; the size check below needs at least kRecentErrorsMax of them.
  for (int i = 0; i < 35; ++i) ASSERT_OK(log_client_error(app, {"js", "e" + std::to_string(i)}));
  AuthState auth;
  sign_in(auth, "gerente");
  Result<Json> got = recent_errors(app, auth);
  ASSERT_OK(got);
  ASSERT_EQ(kRecentErrorsMax, got.value().size());
  for (size_t i = 0; i < kRecentErrorsMax; ++i) {
    std::string line = got.value()[i].get<std::string>();
    // Only the end is compared, since the time in front varies. Index 0 must end in e34, index 1
    // in e33.
    std::string want_end = "\tjs\te" + std::to_string(34 - i);
    EXPECT_EQ(want_end, line.substr(line.size() - want_end.size())) << i;
  }
}

TEST(ErrorLogCommands, ThroughPdvCmd) {
  test::PdvCmdDriver cmd;
  // The order matters: the first error is logged with nobody signed in, the first read is refused,
  // and bootstrap_admin then opens the session that the second read needs.
  std::vector<std::string> got = cmd.run({
      test::call("log_client_error", {{"kind", "promise"}, {"message", "falha\tde rede"}}),
      test::call("recent_errors"),
      test::call("bootstrap_admin", {{"name", "Dona"}, {"pin", "111111"}}),
      test::call("recent_errors"),
      test::call("log_client_error", {{"kind", "js"}}),
  });
  EXPECT_EQ(test::ok(nullptr), got[0]);
  EXPECT_EQ(test::err("Sessão expirada. Entre novamente."), got[1]);
  Json lines = test::PdvCmdDriver::value(got[3]);
  ASSERT_EQ(1u, lines.size()) << got[3];
  // The tab inside the message became a space, so the only tabs left are the two between the
  // fields.
  EXPECT_TRUE(std::regex_match(lines[0].get<std::string>(),
                               std::regex("[1-9][0-9]*\tpromise\tfalha de rede")))
      << got[3];
  // rfind with position 0 tests for a prefix, leaving the rest of the message open.
  EXPECT_EQ(0u, got[4].rfind(R"({"err":"invalid args `message` for command `log_client_error`)", 0))
      << got[4];
  fs::path log = cmd.home.path() / "com.tarvo.pdv" / "logs" / "erros.log";
  // Counted after the whole run: the call without a message must not have added a line.
  EXPECT_EQ(1u, test::split_lines(test::file_text(log)).size());
}

}  // namespace pdv
