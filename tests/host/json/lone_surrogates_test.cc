#include "json/lone_surrogates.h"

#include <string>

#include <gtest/gtest.h>

#include "json/canonical_json.h"
#include "json/json.h"
#include "testutil.h"

namespace pdv {
namespace {

const char kFffd[] = "\xEF\xBF\xBD";

}  // namespace

// A text input's cap that cut an emoji leaves half of its surrogate pair;
// the whole save used to be refused ("surrogate sem par") and every later
// one with it.
TEST(LoneSurrogates, ReadAsTheReplacementCharacterInEveryReader) {
  struct {
    std::string json;
    std::string want;  // the string value read
  } cases[] = {
      {R"("cerveja \ud83d")", std::string("cerveja ") + kFffd},
      {R"("\ude00 fim")", std::string(kFffd) + " fim"},
      {R"("\ud83d\ud83d\ude00")", std::string(kFffd) + "\xF0\x9F\x98\x80"},
      {R"("\ud83dA\u0042")", std::string(kFffd) + "AB"},
      {R"("\ud83d\u0041")", std::string(kFffd) + "A"},
      {R"("\ud83d\n")", std::string(kFffd) + "\n"},
      {"\"x\xED\xA0\xBD\"", std::string("x") + kFffd},              // raw high alone
      {"\"\xED\xB8\x80y\"", std::string(kFffd) + "y"},              // raw low alone
      {"\"\xED\xA0\xBD\xED\xB8\x80\"", "\xF0\x9F\x98\x80"},         // a raw pair
      {"\"\xED\xB8\x80\xED\xA0\xBD\"", std::string(kFffd) + kFffd},  // low before high
      {"\"\xED\xA0\xBD\\ude00\"", std::string(kFffd) + kFffd},      // raw half, escaped half
  };
  for (const auto& c : cases) {
    Result<Json> tree = parse_json(c.json);
    ASSERT_OK(tree) << c.json;
    EXPECT_EQ(c.want, tree.value().get<std::string>()) << c.json;
    Result<std::string> canonical = canonicalize_json(c.json);
    ASSERT_OK(canonical) << c.json;
    EXPECT_EQ(canonical_text(tree.value()), canonical.value()) << c.json;
    std::string object = "{\"k\":" + c.json + "}";
    std::optional<Json> texts = parse_text_object(object);
    ASSERT_TRUE(texts.has_value()) << c.json;
    EXPECT_EQ(c.want, (*texts)["k"].get<std::string>()) << c.json;
  }
}

TEST(LoneSurrogates, MendingLeavesEverythingElseAsItIs) {
  struct {
    std::string json;
    const char* want;  // null: nothing to mend
  } cases[] = {
      {R"({"a":"\ud83d\ude00","b":"\u00e9\\ud83d"})", nullptr},
      {"{\"a\":\"\xF0\x9F\x98\x80 \xED\x9F\xBF\"}", nullptr},
      {R"({"a":"\ud83d","\udc00":[1,"\\\ud800x"]})", R"({"a":"\ufffd","\ufffd":[1,"\\\ufffdx"]})"},
      {"[\"\xED\xA0\xBD\xED\xB8\x80\",\xED\xA0\xBD]", "[\"\xF0\x9F\x98\x80\",\xED\xA0\xBD]"},
  };
  for (const auto& c : cases) {
    std::optional<std::string> got = mend_lone_surrogates(c.json);
    if (c.want == nullptr) {
      EXPECT_FALSE(got.has_value()) << c.json;
    } else {
      ASSERT_TRUE(got.has_value()) << c.json;
      EXPECT_EQ(c.want, *got) << c.json;
    }
  }
}

TEST(LoneSurrogates, OtherBrokenTextIsStillRefused) {
  const char* cases[] = {"\"\\ud83d\\u12\"", "\"\xC3\"", "[\xED\xA0\xBD]", "\"\xED\xA0\""};
  for (const char* c : cases) {
    EXPECT_FALSE(parse_json(c).ok()) << c;
    EXPECT_FALSE(canonicalize_json(c).ok()) << c;
  }
}

}  // namespace pdv
