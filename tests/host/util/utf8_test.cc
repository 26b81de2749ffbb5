// Strict UTF-8 validation.
#include "util/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace pdv {
namespace {

TEST(ValidUtf8, AcceptsWellFormedText) {
  const std::string cases[] = {
      "",
      "abc",
      "ação",
      "\xe2\x82\xac",
      "\xf0\x9f\x8d\xba",
      "\xef\xbf\xbf",
      "\xf4\x8f\xbf\xbf",
      std::string("a\0b", 3),
  };
  for (const std::string& c : cases) EXPECT_TRUE(valid_utf8(c)) << c;
}

TEST(ValidUtf8, RefusesMalformedSequences) {
  const char* cases[] = {
      "caf\xe9",           // Latin-1
      "\xc0\xaf",          // overlong "/"
      "\xe0\x80\xaf",      // overlong
      "\xed\xa0\x80",      // surrogate
      "\xf4\x90\x80\x80",  // above U+10FFFF
      "\xe2\x82",          // cut off
      "\x80",              // lone continuation
      "\xff",
  };
  for (const char* c : cases) EXPECT_FALSE(valid_utf8(c)) << c;
}

}  // namespace
}  // namespace pdv
