// The file that keeps unconfirmed cancellations across runs: what one run
// saves the next loads, other schedulers' entries survive, a garbled file
// is refused (and replaced by the next save), and nothing is left once
// every job is cancelled.
#include "spooler/cancel_backlog_file.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testutil.h"

namespace pdv {
namespace {

void put(const std::filesystem::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

TEST(CancelBacklogFile, WhatOneRunSavesTheNextLoads) {
  test::TempDir dir;
  std::filesystem::path p = dir.path() / kCancelBacklogFileName;
  CancelBacklogFile first(p, "localhost:631");
  Result<std::vector<int>> none = first.load();
  ASSERT_TRUE(none.ok()) << none.error().text();
  EXPECT_TRUE(none.value().empty());
  ASSERT_OK(first.save({12, 40}));
  EXPECT_FALSE(std::filesystem::exists(p.string() + ".tmp"));

  CancelBacklogFile next(p, "localhost:631");
  Result<std::vector<int>> found = next.load();
  ASSERT_TRUE(found.ok()) << found.error().text();
  EXPECT_EQ((std::vector<int>{12, 40}), found.value());
  ASSERT_OK(next.save({}));
  EXPECT_FALSE(std::filesystem::exists(p));
}

// Job 7 of another scheduler is not this one's job 7.
TEST(CancelBacklogFile, KeepsTheEntriesOfAnotherScheduler) {
  test::TempDir dir;
  std::filesystem::path p = dir.path() / kCancelBacklogFileName;
  put(p, R"({"jobs":[{"scheduler":"outro:631","job":7},{"scheduler":"localhost:631","job":9}]})");
  CancelBacklogFile f(p, "localhost:631");
  Result<std::vector<int>> found = f.load();
  ASSERT_TRUE(found.ok()) << found.error().text();
  EXPECT_EQ(std::vector<int>{9}, found.value());
  ASSERT_OK(f.save({}));
  EXPECT_EQ(R"({"jobs":[{"job":7,"scheduler":"outro:631"}]})", test::file_text(p));
  Result<std::vector<int>> other = CancelBacklogFile(p, "outro:631").load();
  ASSERT_TRUE(other.ok());
  EXPECT_EQ(std::vector<int>{7}, other.value());
}

TEST(CancelBacklogFile, AGarbledFileIsRefusedAndReplacedByTheNextSave) {
  const char* cases[] = {
      "",
      "{\"jobs\":[{\"scheduler\":\"localhost:631\",\"job\":3}",  // cut short
      "[1,2]",
      "{\"jobs\":{}}",
      "{\"jobs\":[{\"scheduler\":\"localhost:631\",\"job\":\"3\"}]}",
      "{\"jobs\":[{\"scheduler\":\"localhost:631\",\"job\":-3}]}",
      "{\"jobs\":[{\"job\":3}]}",
      "{\"jobs\":[null]}",
      "\xff\xfe{}",
  };
  for (const char* text : cases) {
    test::TempDir dir;
    std::filesystem::path p = dir.path() / kCancelBacklogFileName;
    put(p, text);
    CancelBacklogFile f(p, "localhost:631");
    Result<std::vector<int>> found = f.load();
    EXPECT_FALSE(found.ok()) << text;
    ASSERT_OK(f.save({5}));
    Result<std::vector<int>> again = CancelBacklogFile(p, "localhost:631").load();
    ASSERT_TRUE(again.ok()) << text;
    EXPECT_EQ(std::vector<int>{5}, again.value()) << text;
  }
}

}  // namespace
}  // namespace pdv
