// Shared helpers of the host tests: status assertions, temporary folders,
// running a program with input.
#ifndef PDV_TESTS_HOST_TESTUTIL_H_
#define PDV_TESTS_HOST_TESTUTIL_H_

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "util/result.h"

namespace pdv::test {

inline ::testing::AssertionResult IsOk(const Status& s) {
  if (s.ok()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << s.error().text();
}
template <typename T>
::testing::AssertionResult IsOk(const Result<T>& r) {
  if (r.ok()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << r.error().text();
}

#define ASSERT_OK(expr) ASSERT_TRUE(::pdv::test::IsOk(expr))
#define EXPECT_OK(expr) EXPECT_TRUE(::pdv::test::IsOk(expr))

// A fresh folder under the system's temporary folder, removed at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Sets environment variable "name" for the scope, then puts it back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

struct ProcessResult {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Runs "argv" with "input" on its standard input and "env" added to the
// environment; waits for it to end.
ProcessResult run_process(const std::vector<std::string>& argv, const std::string& input,
                          const std::map<std::string, std::string>& env);

// The whole content of "path"; empty when it cannot be read.
std::string file_text(const std::filesystem::path& path);

// Splits "text" into its lines, without the line breaks.
std::vector<std::string> split_lines(const std::string& text);

}  // namespace pdv::test

#endif  // PDV_TESTS_HOST_TESTUTIL_H_
