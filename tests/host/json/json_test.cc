/*
 * Pins down how JSON text is parsed and written back in canonical form: key order, number kinds,
 * NUL characters, the nesting limit and malformed input. Most tests parse a text and compare the
 * canonical text of the result, so they check reader and writer together. The last one reads only
 * chosen members of the root object and holds the result against a full parse of the same text.
 */
#include "json/json.h"

#include <string>

#include <gtest/gtest.h>

#include "testutil.h"

namespace pdv {

TEST(CanonicalText, SortsKeysByBytesAndStaysCompact) {
  Result<Json> v = parse_json(R"({"b":1,"a":{"z":[1,2],"Z":"x"},"é":true,"_":null})");
  ASSERT_OK(v);
  // Byte order puts "Z" (0x5A) before "z" (0x7A), "_" (0x5F) before "a" (0x61), and "é", whose
  // first UTF-8 byte is 0xC3, after the ASCII keys.
  EXPECT_EQ(R"({"_":null,"a":{"Z":"x","z":[1,2]},"b":1,"é":true})", canonical_text(v.value()));
}

TEST(ParseJson, KeepsNumberKindsApart) {
  Result<Json> v = parse_json(R"([20, 20.0, -3, 1e2, 18446744073709551616])");
  ASSERT_OK(v);
  const Json& a = v.value();
  EXPECT_TRUE(a[0].is_number_unsigned());
  EXPECT_TRUE(a[1].is_number_float());
  // is_number_integer() is also true for unsigned numbers, so the second check is what shows -3 is
  // held as signed.
  EXPECT_TRUE(a[2].is_number_integer() && !a[2].is_number_unsigned());
  EXPECT_TRUE(a[3].is_number_float());
  EXPECT_TRUE(a[4].is_number_float()) << "beyond 64 bits becomes a float";
  // A float keeps its ".0" when written, so 20 and 20.0 stay different texts, while 1e2 loses its
  // exponent form and becomes 100.0.
  EXPECT_EQ("[20,20.0,-3,100.0,1.8446744073709552e+19]", canonical_text(a));
}

TEST(ParseJson, KeepsNulCharacters) {
  Result<Json> v = parse_json(R"({"a":"x\u0000y"})");
  ASSERT_OK(v);
  // The three characters are x, NUL and y; a value cut at the NUL would have size 1.
  EXPECT_EQ(3u, v.value()["a"].get<std::string>().size());
  EXPECT_EQ(R"({"a":"x\u0000y"})", canonical_text(v.value()));
}

TEST(ParseJson, RefusesDeepNestingBeforeParsing) {
  // These brackets are never closed, so the text is malformed as well; the exact message below
  // shows that the depth limit is what refused it.
  std::string deep(100000, '[');
  Result<Json> v = parse_json(deep);
  ASSERT_FALSE(v.ok());
  EXPECT_EQ("JSON inválido: aninhamento acima de 128 níveis", v.error().text());

  // Exactly 128 levels are still accepted.
  std::string ok = std::string(128, '[') + std::string(128, ']');
  EXPECT_OK(parse_json(ok));
  // Brackets inside strings do not count.
  EXPECT_OK(parse_json("\"" + std::string(1000, '[') + "\""));
}

TEST(ParseJson, RefusesMalformedText) {
  const char* bad[] = {"", "{", "[1,]", "{'a':1}", "nul", "\"\\x\""};
  for (const char* text : bad) EXPECT_FALSE(parse_json(text).ok()) << text;
}

TEST(ParseRootMembers, ReadsOnlyTheNamedMembersAsParseJsonDoes) {
  struct Case {
    const char* text;
    const char* users;  // canonical text of the result
  };
  const Case cases[] = {
      {R"({"sales":[{"id":"s1","note":"}]\"{,"}],"users":[{"id":"u1","role":"admin"}]})",
       R"({"users":[{"id":"u1","role":"admin"}]})"},
      // Spaces and line breaks the page never writes, but a file may hold.
      {" {\n \"a\" : [ 1 , { \"users\" : 2 } ] ,\r\n\t\"users\" : [ ] \n} ", R"({"users":[]})"},
      // The key written with an escape is the same key.
      {R"({"\u0075sers":[{"id":"u2"}],"x":"\\"})", R"({"users":[{"id":"u2"}]})"},
      // The last of duplicate keys wins, as in parse_json.
      {R"({"users":[1],"b":{},"users":[2]})", R"({"users":[2]})"},
      {R"({"sales":[],"usersX":[1]})", "{}"},
      {R"([{"users":[1]}])", "{}"},
      {R"("users")", "{}"},
  };
  for (const Case& c : cases) {
    Result<Json> got = parse_root_members(c.text, {"users"});
    ASSERT_OK(got);
    EXPECT_EQ(c.users, canonical_text(got.value())) << c.text;
    // A full parse of the same text is the second reference. Cases whose root is no object, or has
    // no "users", have nothing to compare and rest on the expected text alone.
    Result<Json> whole = parse_json(c.text);
    ASSERT_OK(whole);
    if (whole.value().is_object() && whole.value().contains("users")) {
      EXPECT_EQ(canonical_text(whole.value()["users"]), canonical_text(got.value()["users"])) << c.text;
    }
  }
  // The names are asked for in another order than the keys come out, which is sorted, and "z" is
  // left out because nobody asked for it.
  Result<Json> two = parse_root_members(R"({"stockMoves":[{"id":"m1"}],"users":[],"z":1})", {"users", "stockMoves"});
  ASSERT_OK(two);
  EXPECT_EQ(R"({"stockMoves":[{"id":"m1"}],"users":[]})", canonical_text(two.value()));
}

}  // namespace pdv
