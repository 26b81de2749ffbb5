/*
 * Checks that only_unused_pages accepts a SQLite integrity report only when it names unused pages
 * and no other damage.
 */
#include "store/index_repair.h"

#include <gtest/gtest.h>

namespace pdv {

TEST(OnlyUnusedPages, AcceptsNothingButPagesNoTreeUses) {
  const char* accepted[] = {
      "*** in database main ***\nPage 4 is never used",
      "*** in database main ***\nPage 4 is never used\nPage 120 is never used",
      "Page 9 is never used",
  };
  for (const char* text : accepted) EXPECT_TRUE(only_unused_pages(text)) << text;
  // Texts that name no page at all, such as "ok" or the heading alone, are rejected too, and one
  // line of another kind spoils the report.
  const char* rejected[] = {
      "",
      "ok",
      "*** in database main ***",
      "*** in database main ***\nPage 35: btreeInitPage() returns error code 11",
      "*** in database main ***\nPage 4 is never used\nOn tree page 2 cell 0: 2nd reference to page 9",
      "Page  is never used",
      "Page x4 is never used",
      "Freelist: invalid page number 900",
  };
  for (const char* text : rejected) EXPECT_FALSE(only_unused_pages(text)) << text;
}

}  // namespace pdv
