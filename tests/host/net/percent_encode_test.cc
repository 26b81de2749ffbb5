/*
 * Checks percent_encode through a table: letters, digits and "-._~" stay, while other bytes become
 * %XX in capitals, so the two UTF-8 bytes of "ç" give %C3%A7.
 */
#include "net/percent_encode.h"

#include <gtest/gtest.h>

namespace pdv {

TEST(PercentEncode, KeepsUnreservedAndEncodesEveryOtherByte) {
  struct {
    const char* text;
    const char* want;
  } cases[] = {
      {"abc", "abc"},
      {"a b&c=d", "a%20b%26c%3Dd"},
      {"Olá", "Ol%C3%A1"},
      {"", ""},
      {"linha\nnova", "linha%0Anova"},
      {"1+1", "1%2B1"},
      {"ç", "%C3%A7"},
      {"AZaz09-._~", "AZaz09-._~"},
      {"/?#%", "%2F%3F%23%25"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.want, percent_encode(c.text)) << c.text;
}

}  // namespace pdv
