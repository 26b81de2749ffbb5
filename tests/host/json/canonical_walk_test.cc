/*
 * Checks the walkers that step through canonical JSON text, using the parser's tree as the
 * reference. The two helpers drain a walker into a vector of copied strings, so a test can compare
 * whole lists by position. The last test pins down on its own where a string ends, which walking
 * past quoted brackets and quotes depends on.
 */
#include "json/canonical_walk.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "json/canonical_json.h"

namespace pdv {
namespace {

std::vector<std::pair<std::string, std::string>> members_of(std::string_view object) {
  std::vector<std::pair<std::string, std::string>> out;
  CanonicalMembers members(object);
  std::string_view key, value;
  while (members.next(key, value)) out.emplace_back(key, value);
  return out;
}

std::vector<std::string> elements_of(std::string_view array) {
  std::vector<std::string> out;
  CanonicalElements elements(array);
  std::string_view element;
  while (elements.next(element)) out.emplace_back(element);
  return out;
}

}  // namespace

TEST(CanonicalWalk, MembersAndElementsAsTheParserSeesThem) {
  // Quotes, backslashes and brackets inside texts end nothing.
  std::string object = canonicalize_json(
      R"({"z":[1,{"a":"]}"}],"a\"b":"x\\","c":{"d":"\\\"}"},"e":-1.5,"f":null,"g":"","h":true})")
                           .value();
  Json parsed = parse_json(object).value();
  std::vector<std::pair<std::string, std::string>> members = members_of(object);
  ASSERT_EQ(parsed.size(), members.size());
  size_t i = 0;
  for (auto it = parsed.begin(); it != parsed.end(); ++it, ++i) {
    EXPECT_EQ(canonical_text(it.value()), members[i].second) << it.key();
  }
  // Keys come back as they stand in the text, still escaped, so the backslash is part of the
  // expected key.
  EXPECT_EQ(R"(a\"b)", members[0].first);
  // Sorting puts "z" last, so back() is the array although the input wrote it first.
  std::vector<std::string> elements = elements_of(members.back().second);
  ASSERT_EQ(2u, elements.size());
  EXPECT_EQ("1", elements[0]);
  EXPECT_EQ(R"({"a":"]}"})", elements[1]);

  EXPECT_TRUE(members_of("{}").empty());
  // A walker given the other kind of container yields nothing, just as for an empty one.
  EXPECT_TRUE(members_of("[1]").empty());
  EXPECT_TRUE(elements_of("[]").empty());
  EXPECT_TRUE(elements_of(R"({"a":1})").empty());
  EXPECT_EQ((std::vector<std::string>{R"("\\")", "[[]]", "{}", "0"}), elements_of(R"(["\\",[[]],{},0])"));
  // The end is one past the value: the string takes bytes 0 to 5, so 6 is the comma.
  EXPECT_EQ(6u, canonical_value_end(R"("a\"b",1)", 0));
}

TEST(CanonicalWalk, AStringEndsAtTheFirstQuoteNotEscaped) {
  // An even run of backslashes leaves the quote closing, an odd one escapes it. Text that never
  // closes gives its own length, as 5 for the open string.
  struct {
    const char* text;
    size_t end;
  } cases[] = {
      {R"("a",)", 3},   {R"("",)", 2},         {R"("a\"b",)", 6},
      {R"("a\\",)", 5}, {R"("a\\\"b",)", 8},   {R"("\\\\",)", 6},
      {R"("open)", 5},  {R"("a\")", 4},
  };
  for (const auto& c : cases) EXPECT_EQ(c.end, json_string_end(c.text, 0)) << c.text;
}

}  // namespace pdv
