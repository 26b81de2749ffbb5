/*
 * Checks the error log from the text of one line up to the file that holds it. A line is time,
 * kind and message joined by tabs; appending moves a file above the size limit to a second name,
 * and reading gives the newest lines first. The formatting tests only compare strings, while the
 * tests that touch files work in temporary folders of their own. Tests that need a known time swap
 * the log's clock through a guard, so the next test starts with the real one again.
 */
#include "telemetry/error_log.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <thread>

#include "testutil.h"

namespace pdv {
namespace {

namespace fs = std::filesystem;

// The stream is a temporary, so the file is flushed and closed when the statement ends and the
// code under test sees all of it. Existing content is replaced, not appended to.
void write_text(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// The count starts at 1970, so a negative value is a moment before it.
std::chrono::system_clock::time_point at_ms(int64_t ms) {
  return std::chrono::system_clock::time_point(std::chrono::milliseconds(ms));
}

// Puts the system clock back when the test ends.
struct ClockGuard {
  explicit ClockGuard(WallClock clock) { set_error_log_clock(clock); }
  ~ClockGuard() { set_error_log_clock(nullptr); }
};

// Counts pieces and not bytes: 2500 times "ç" is 5000 bytes of UTF-8, which lets the cases tell a
// limit in characters from one in bytes.
std::string repeat(const std::string& piece, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += piece;
  return out;
}

}  // namespace

TEST(ErrorLogLine, CleansAndCutsBothFields) {
  std::string c1 = "\xC2\x85";  // U+0085, a control character of two bytes
  struct {
    // The kind is cut to 20 characters and the message to 2000. Each control character becomes one
    // space: a CR LF at the end leaves two spaces, and U+0085 leaves one although it takes two
    // bytes.
    std::string kind;
    std::string message;
    // Some literals below are split after a hex escape, because a following "b" or "f" would be
    // read as one more hex digit.
    std::string want;
  } cases[] = {
      {"js", "boom", "7\tjs\tboom"},
      {repeat("k", 25), "m", "7\t" + repeat("k", 20) + "\tm"},
      {"a\tb", "x\ty", "7\ta b\tx y"},
      {"js", "linha 1\nlinha 2\r\n", "7\tjs\tlinha 1 linha 2  "},
      {"js", repeat("x", 2500), "7\tjs\t" + repeat("x", 2000)},
      {"js", repeat("ç", 2500), "7\tjs\t" + repeat("ç", 2000)},  // characters, not bytes
      {repeat("é", 21), "", "7\t" + repeat("é", 20) + "\t"},
      {"", "", "7\t\t"},
      {"a\x7F"
       "b",
       "a" + c1 + "b\x1B", "7\ta b\ta b "},
      {"js",
       "ok\xFF"
       "fim",
       "7\tjs\tok\xEF\xBF\xBD"
       "fim"},                                                // never writes invalid UTF-8
      {"js", "\xE2\x82", "7\tjs\t\xEF\xBF\xBD\xEF\xBF\xBD"},  // a cut-off sequence
      {"js", "\xF0\x9F\x8D\xBA", "7\tjs\t\xF0\x9F\x8D\xBA"},  // four bytes kept whole
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.want, format_error_log_line_at(7, c.kind, c.message)) << c.kind << "|" << c.message;
  }
}

TEST(ErrorLogLine, TakesTheTimeFromTheClockAndClampsBefore1970) {
  {
    ClockGuard clock([] { return at_ms(1765800000123); });
    EXPECT_EQ("1765800000123\tsave\tfalhou", format_error_log_line("save", "falhou"));
  }
  {
    // One day before 1970, in milliseconds; the line shows 0 and no minus sign.
    ClockGuard clock([] { return at_ms(-86400000); });
    EXPECT_EQ("0\tjs\tx", format_error_log_line("js", "x"));
  }
  // The clamp also holds when the caller passes the time itself, without the clock.
  EXPECT_EQ("0\tjs\tx", format_error_log_line_at(-5, "js", "x"));
}

TEST(ErrorLogPaths, LogAndItsRotatedCopy) {
  EXPECT_EQ(fs::path("/d/logs/erros.log"), error_log_path("/d"));
  EXPECT_EQ(fs::path("/d/logs/erros.1.log"), rotated_error_log_path("/d/logs/erros.log"));
}

TEST(AppendErrorLog, RotatesOnlyAboveTheLimit) {
  test::TempDir tmp;
  fs::path log = tmp.path() / "erros.log";
  fs::path old = tmp.path() / "erros.1.log";

  write_text(log, std::string(kErrorLogRotateBytes, 'a'));
  append_error_log(log, "1\tjs\tno limite");
  EXPECT_FALSE(fs::exists(old)) << "a file of exactly the limit is not rotated";
  // The line has 14 bytes and the append adds a line end, hence 15. The file now exceeds the
  // limit, so the size is judged before a line is added and not after.
  EXPECT_EQ(kErrorLogRotateBytes + 15, fs::file_size(log));

  // One byte above the limit is enough: the next append moves the file away first and then starts
  // a new one.
  std::string full(kErrorLogRotateBytes + 1, 'b');
  write_text(log, full);
  write_text(old, "geração antiga\n");
  append_error_log(log, "2\tjs\tdepois");
  EXPECT_EQ(full, test::file_text(old)) << "the older copy is replaced";
  EXPECT_EQ("2\tjs\tdepois\n", test::file_text(log));
}

TEST(AppendErrorLog, FailuresAreSilent) {
  test::TempDir tmp;
  // Appending does not create a missing folder; log_error does, as a later test shows.
  append_error_log(tmp.path() / "sem-pasta" / "erros.log", "1\tjs\tx");
  EXPECT_FALSE(fs::exists(tmp.path() / "sem-pasta"));
  fs::create_directories(tmp.path() / "erros.log");  // a folder where the file should be
  append_error_log(tmp.path() / "erros.log", "1\tjs\tx");
  EXPECT_TRUE(fs::is_directory(tmp.path() / "erros.log"));
}

TEST(AppendErrorLog, ConcurrentWritersKeepEveryLineWholeAcrossARotation) {
  test::TempDir tmp;
  fs::path log = tmp.path() / "erros.log";
  constexpr int kThreads = 8;
  constexpr int kLines = 250;
  // 8 * 250 lines of about 400 bytes: one rotation, and no line can be lost
  // to a second one.
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is captured by value because the loop changes it while threads already
    // run. The path can be a reference, since the threads are joined before it goes away.
    threads.emplace_back([&log, t] {
      for (int i = 0; i < kLines; ++i) {
        std::string id = std::to_string(t) + "-" + std::to_string(i);
        append_error_log(log, format_error_log_line_at(1, "js", id + ":" + std::string(380, 'x')));
      }
    });
  }
  for (std::thread& th : threads) th.join();
  // Without a rotation the rest would pass and prove nothing about writers that meet one.
  ASSERT_TRUE(fs::exists(rotated_error_log_path(log)));
  std::set<std::string> seen;
  for (const fs::path& p : {rotated_error_log_path(log), log}) {
    std::string text = test::file_text(p);
    ASSERT_EQ('\n', text.back()) << p;
    for (const std::string& line : test::split_lines(text)) {
      size_t colon = line.find(':');
      // A search from the back that may only match at position 0 is a plain prefix test.
      ASSERT_EQ(0u, line.rfind("1\tjs\t", 0)) << line.substr(0, 40);
      ASSERT_NE(std::string::npos, colon) << line.substr(0, 40);
      ASSERT_EQ(std::string(380, 'x'), line.substr(colon + 1))
          << "torn line " << line.substr(0, 40);
      // The id starts after the five bytes of time, kind and two tabs: from "1, tab, js, tab,
      // 3-17:xxx" this takes "3-17". A failed insert means the line was written twice.
      EXPECT_TRUE(seen.insert(line.substr(5, colon - 5)).second) << "twice: " << line.substr(0, 40);
    }
  }
  // 8 threads with 250 lines each give 2000 different ids, so a lost line shows as a smaller set.
  EXPECT_EQ(static_cast<size_t>(kThreads * kLines), seen.size());
}

TEST(LogError, CreatesTheFolderAndWritesOneLine) {
  test::TempDir tmp;
  fs::path log = error_log_path(tmp.path() / "dados");
  ClockGuard clock([] { return at_ms(42); });
  log_error(log, "teste", "linha\ncom quebra");
  EXPECT_EQ("42\tteste\tlinha com quebra\n", test::file_text(log));
}

TEST(RecentErrorLines, NewestFirstWithoutLineEnds) {
  std::string twelve;
  for (int i = 1; i <= 12; ++i) twelve += "l" + std::to_string(i) + "\n";
  std::string forty;
  for (int i = 1; i <= 40; ++i) forty += "l" + std::to_string(i) + "\n";
  std::vector<std::string> newest30;
  // Runs from l40 down to l11, which is 30 lines, the limit passed to the reader below.
  for (int i = 40; i > 10; --i) newest30.push_back("l" + std::to_string(i));
  struct {
    const char* name;
    // A final LF ends the last line and starts no new one, so a single LF is one empty line. A CR
    // is dropped only before an LF. One invalid byte empties the whole answer, including the valid
    // line before it.
    std::string text;
    std::vector<std::string> want;
  } cases[] = {
      {"crlf", "a\r\nb\r\n", {"b", "a"}},
      {"twelve",
       twelve,
       {"l12", "l11", "l10", "l9", "l8", "l7", "l6", "l5", "l4", "l3", "l2", "l1"}},
      {"forty", forty, newest30},
      {"empty file", "", {}},
      {"one empty line", "\n", {""}},
      {"blank line kept", "a\n\nb\n", {"b", "", "a"}},
      {"no final LF", "a\nb", {"b", "a"}},
      {"lone CR stays", "a\rb\n", {"a\rb"}},
      {"not UTF-8", "a\n\xFF\n", {}},
  };
  for (const auto& c : cases) {
    test::TempDir tmp;
    fs::path log = tmp.path() / "erros.log";
    write_text(log, c.text);
    EXPECT_EQ(c.want, recent_error_lines(log, 30)) << c.name;
  }
  test::TempDir tmp;
  EXPECT_TRUE(recent_error_lines(tmp.path() / "nenhum.log", 30).empty());
}

}  // namespace pdv
