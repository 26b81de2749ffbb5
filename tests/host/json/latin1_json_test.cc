// The one-byte form of a JSON text, read back the way the page reads it.
#include "json/latin1_json.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace pdv {
namespace {

// What a windows-1252 decoder gives for "bytes", as UTF-8; fails the test
// on a byte where windows-1252 and Latin-1 differ.
std::string as_windows1252(const std::string& bytes) {
  std::string out;
  for (char c : bytes) {
    auto b = static_cast<unsigned char>(c);
    EXPECT_FALSE(b >= 0x80 && b <= 0x9F) << "byte " << int(b) << " reads differently";
    if (b < 0x80) {
      out.push_back(c);
    } else {
      out.push_back(static_cast<char>(0xC0 | b >> 6));
      out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
    }
  }
  return out;
}

// The whole converted text, or nothing when the conversion stopped.
std::optional<std::string> converted(std::string_view json) {
  std::string out;
  bool ok = latin1_json_text(json, [&out](std::string_view piece) {
    out.append(piece);
    return true;
  });
  if (!ok) return std::nullopt;
  return out;
}

TEST(Latin1JsonText, KeepsTheValueInOneBytePerCharacter) {
  struct Case {
    std::string json;
    std::string bytes;
  } cases[] = {
      {R"({"a":[1,2.5,null,true]})", R"({"a":[1,2.5,null,true]})"},
      {"\"a\\\"\\\\\\n\\u0000\"", "\"a\\\"\\\\\\n\\u0000\""},  // escapes stay as they are
      {"\"ação nº 1 ÿ\"", "\"a\xe7\xe3o n\xba 1 \xff\""},
      {"\"\xc2\xa0\"", "\"\xa0\""},            // U+00A0, the first one-byte character
      {"\"\xc2\x80\xc2\x9f\"", "\"\\u0080\\u009f\""},  // where windows-1252 differs
      {"\"€ — \xe2\x80\xa8\"", "\"\\u20ac \\u2014 \\u2028\""},
      {"\"\xef\xbf\xbf\"", "\"\\uffff\""},
      {"\"🍺\"", "\"\\ud83c\\udf7a\""},
      {"{\"çé\":\"ok\"}", "{\"\xe7\xe9\":\"ok\"}"},  // keys too
      {"", ""},
  };
  for (const Case& c : cases) {
    std::optional<std::string> bytes = converted(c.json);
    ASSERT_TRUE(bytes.has_value()) << c.json;
    EXPECT_EQ(c.bytes, *bytes) << c.json;
    if (c.json.empty()) continue;
    EXPECT_EQ(nlohmann::json::parse(c.json), nlohmann::json::parse(as_windows1252(*bytes)))
        << c.json;
  }
}

TEST(Latin1JsonText, LongTextAcrossWordAndPieceBoundaries) {
  // Non-ASCII characters at every offset of the eight-byte scan, and a
  // text of several pieces, some ending in the middle of an ASCII run.
  std::string json = "[";
  for (int i = 0; json.size() < 1200000; ++i) {
    json += "\"" + std::string(i % 9 + (i % 97 == 0 ? 70000 : 0), 'x') + "é🍺\",";
  }
  json += "0]";
  size_t pieces = 0;
  std::string bytes;
  ASSERT_TRUE(latin1_json_text(json, [&](std::string_view piece) {
    ++pieces;
    bytes.append(piece);
    return true;
  }));
  EXPECT_GT(pieces, 1u);
  EXPECT_EQ(nlohmann::json::parse(json), nlohmann::json::parse(as_windows1252(bytes)));
}

TEST(Latin1JsonText, StopsWhenTheWriterFails) {
  std::string json = "\"" + std::string(600000, 'a') + "\"";
  int calls = 0;
  EXPECT_FALSE(latin1_json_text(json, [&calls](std::string_view) { return ++calls < 2; }));
  EXPECT_EQ(2, calls);
}

TEST(Latin1JsonText, RefusesMalformedUtf8) {
  const char* cases[] = {
      "\"caf\xe9\"",        // Latin-1 already
      "\"\xc0\xaf\"",       // overlong
      "\"\xed\xa0\x80\"",   // surrogate
      "\"\xe2\x82\"",       // cut off
      "\"\x80\"",           // lone continuation
      "\"abcdefgh\xff\"",
  };
  for (const char* c : cases) EXPECT_FALSE(converted(c).has_value()) << c;
}

}  // namespace
}  // namespace pdv
