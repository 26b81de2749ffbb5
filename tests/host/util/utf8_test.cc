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

TEST(Utf8Prefix, CountsCharactersNotBytes) {
  EXPECT_EQ("aé🎉", utf8_prefix("aé🎉b", 3));
  EXPECT_EQ("aé🎉b", utf8_prefix("aé🎉b", 10));
  EXPECT_EQ("", utf8_prefix("abc", 0));
  // A stray byte is one character and is never split from its neighbours.
  EXPECT_EQ("\xff\xc3\xa9", utf8_prefix("\xff\xc3\xa9x", 2));
  EXPECT_EQ("\xe2\x82", utf8_prefix("\xe2\x82", 5));
}

}  // namespace
}  // namespace pdv
