/*
 * Checks a canonical JSON writer that works from text against the tree parser and writer, whose
 * answers are taken as right. Whole texts are compared first, with fixed and generated input, then
 * documents split into root members and array elements. A memo of elements can be passed from one
 * reading to the next; it must change neither the elements nor the error texts, and end_round
 * closes each reading. The last tests cover smaller helpers for objects of texts, single members
 * and strict comparison.
 */
#include "json/canonical_json.h"

#include <random>
#include <string>

#include <gtest/gtest.h>

#include "json/json_strict_equal.h"
#include "testutil.h"

namespace pdv {
namespace {

// The tree parser and writer: the reference the fast path must match.
std::string reference(const std::string& text) {
  return canonical_text(parse_json(text).value());
}

}  // namespace

TEST(CanonicalizeJson, MatchesTheTreeParserAndWriter) {
  // Cases where two writers could differ: keys given twice, or once escaped and once raw, whole
  // numbers at and just past the 64-bit limits, negative zero, exponents, escapes of control
  // characters and a byte order mark.
  const char* cases[] = {
      R"({"b":1,"a":2})",
      R"( { "z" : [ 1 , 2.50 , -3 , 1e3 , 1E-2 , -0 , -0.0 , 0 ] , "a" : null } )",
      R"({"a":1,"a":2,"b":{"y":true,"x":false,"y":null}})",
      R"(["\u0000","\u001f","\"\\\/\b\f\n\r\t","\u00e9\u20ac\ud83d\ude00","é€😀","\u007f"])",
      R"({"\u0062":1,"a":2,"é":3,"e":4,"\u00e9":5})",
      R"([18446744073709551615,18446744073709551616,-9223372036854775808,-9223372036854775809])",
      R"([123456789012345678901234567890,0.1,1.0,100.0,1e308,5e-324,2.5,1234567.125])",
      R"({"a":{"c":{"e":[],"d":{}},"b":[{}]}})",
      "\xEF\xBB\xBF{\"bom\":1}",
      R"("just text")",
      R"(  42  )",
      R"({"nested":[{"k2":1,"k1":[{"z":1,"y":2}]}],"arr":[[3,2],[1]]})",
  };
  for (const char* c : cases) {
    Result<std::string> got = canonicalize_json(c);
    ASSERT_OK(got) << c;
    EXPECT_EQ(reference(c), got.value()) << c;
  }
}

TEST(CanonicalizeJson, MatchesOnRandomDocuments) {
  std::mt19937 rng(7);
  const char* keys[] = {"id", "name", "b", "a", "zeta", "\\u00e9", "x\\ny", "pos"};
  std::function<std::string(int)> gen = [&](int depth) -> std::string {
    // Past depth 3 the last two kinds, object and array, are no longer drawn, so the nesting ends:
    // depth 4 gives plain values alone.
    int kind = static_cast<int>(rng() % (depth > 3 ? 5 : 7));
    switch (kind) {
      case 0: return std::to_string(static_cast<int64_t>(rng()) - 2147483648LL);
      case 1: return std::to_string(rng() % 1000) + "." + std::to_string(rng() % 100);
      case 2: return "\"t\\u00e9xt " + std::to_string(rng() % 50) + "\"";
      case 3: return rng() % 2 ? "true" : "null";
      case 4: return "\"\"";
      case 5: {
        std::string out = "{";
        int n = static_cast<int>(rng() % 5);
        for (int i = 0; i < n; ++i) {
          if (i) out += " ,";
          out += "\"" + std::string(keys[rng() % 8]) + "\" : " + gen(depth + 1);
        }
        return out + "}";
      }
      default: {
        std::string out = "[";
        int n = static_cast<int>(rng() % 4);
        for (int i = 0; i < n; ++i) out += (i ? "," : "") + gen(depth + 1);
        return out + "]";
      }
    }
  };
  for (int i = 0; i < 300; ++i) {
    std::string text = "{\"root\":" + gen(0) + ",\"more\":" + gen(0) + "}";
    Result<std::string> got = canonicalize_json(text);
    ASSERT_OK(got) << text;
    ASSERT_EQ(reference(text), got.value()) << text;
  }
}

TEST(CanonicalizeJson, RefusesMalformedText) {
  // Bytes that are not UTF-8 are refused as well as broken grammar: a lead byte with nothing after
  // it, a sequence cut after two of three bytes, and \xC0\xAF, a longer form than its character
  // allows.
  const char* cases[] = {
      "",        "{",         "[1,]",      "{\"a\":}",   "01",        "1.",       "-",
      "tru",     "[1 2]",     "{\"a\" 1}", "\"abc",      "\"\x01\"", "\"\\x\"", "\"\\ud800\\u12\"",
      "\"\xC3\"", "\"\xED\x9F\"", "\"\xC0\xAF\"", "{} x", "[1],",
  };
  for (const char* c : cases) {
    Result<std::string> got = canonicalize_json(c);
    ASSERT_FALSE(got.ok()) << c;
    EXPECT_EQ(0u, got.error().text().rfind("JSON inválido: ", 0)) << got.error().text();
    EXPECT_FALSE(parse_json(c).ok()) << "the reference accepts " << c;
  }
}

TEST(CanonicalizeJson, RefusesDeepNestingWithoutCrashing) {
  // A reader that went one call deeper for each bracket would run out of stack here, so the depth
  // must be checked on the way down.
  std::string deep(100000, '[');
  deep += std::string(100000, ']');
  Result<std::string> got = canonicalize_json(deep);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ("JSON inválido: aninhamento acima de 128 níveis", got.error().text());
  std::string ok = std::string(128, '[') + std::string(128, ']');
  EXPECT_OK(canonicalize_json(ok));
}

TEST(CanonicalizeDocument, KeepsRootMembersAndElementsApart) {
  Result<CanonicalDocument> doc =
      canonicalize_document(R"({"sales":[{"b":1,"a":2}, 3, "x"],"settings":{"z":1,"a":0}})");
  ASSERT_OK(doc);
  ASSERT_TRUE(doc.value().root_is_object);
  const CanonicalMember* sales = doc.value().find("sales");
  ASSERT_NE(nullptr, sales);
  ASSERT_EQ(3u, sales->element_count());
  EXPECT_EQ(R"({"a":2,"b":1})", sales->element(0));
  EXPECT_EQ("3", sales->element(1));
  EXPECT_EQ(R"("x")", sales->element(2));
  EXPECT_EQ(R"({"a":0,"z":1})", doc.value().find("settings")->text);
  EXPECT_EQ(nullptr, doc.value().find("products"));
  // An array as root is read without error; the flag is what tells the caller it has no members to
  // look up.
  EXPECT_FALSE(canonicalize_document("[1]").value().root_is_object);
}

// Element texts of every root array, as the save sees them.
std::string members_of(const CanonicalDocument& doc) {
  std::string out;
  for (const CanonicalMember& m : doc.members) {
    out += m.key + "=";
    if (!m.is_array) {
      out += m.text + ";";
      continue;
    }
    for (size_t i = 0; i < m.element_count(); ++i) out += std::string(m.element(i)) + "|";
    // The whole value is added after the single elements, so a memo that got the elements right
    // but the array text wrong would show.
    out += "(" + m.value_text() + ");";
  }
  return out;
}

// The same elements, or the same error text.
void expect_same_answer(const Result<CanonicalDocument>& plain,
                        const Result<CanonicalDocument>& memoized, const std::string& text) {
  ASSERT_EQ(plain.ok(), memoized.ok()) << text;
  if (plain.ok()) {
    EXPECT_EQ(members_of(plain.value()), members_of(memoized.value())) << text;
  } else {
    EXPECT_EQ(plain.error().text(), memoized.error().text()) << text;
  }
}

TEST(CanonicalizeDocument, AMemoChangesNothingInTheAnswers) {
  // Rounds one after another: the same elements again, moved, changed, an
  // element that starts like a known one, and broken documents.
  const char* rounds[] = {
      R"({"s":[{"b":1,"a":2},{"id":"x"},[3,1]],"t":{"z":1,"a":0},"u":[]})",
      R"({"s":[{"b":1,"a":2},{"id":"x"},[3,1]],"t":{"z":1,"a":0},"u":[]})",
      R"({"s":[{"id":"new"},{"b":1,"a":2},{"id":"x"},[3,1]],"u":[{"b":1,"a":2}]})",
      R"({"s":[{"id":"x"},{"b":1,"a":2}],"u":[{"b":1,"a":2},{"b":1,"a":2}]})",
      R"({"s":[{"id":"x"}{"b":1,"a":2}]})",
      R"({"s":[{"id":"x"},{"b":1,"a":2}x]})",
      R"({"s":[{"id":"x"} , {"b":1,"a":3} ],"u":[ 5, "t", null ]})",
      R"({"s":[{"id":"x"},{"b":1,"a":2)",
      R"({"s":[{"id":"x\u00e9"},{"b":1,"a":2}]})",
      R"({"s":[{"id":"xé"},{"b":1,"a":2}],"s":[{"id":"last"}]})",
      R"({"s":[{"id":"x"},{"b":1,"a":2}]})",
  };
  ElementMemo memo;
  for (const char* text : rounds) {
    Result<CanonicalDocument> plain = canonicalize_document(text);
    Result<CanonicalDocument> memoized = canonicalize_document(text, kMaxJsonDepth, &memo);
    expect_same_answer(plain, memoized, text);
    memo.end_round();
  }
  // The last document has two different elements; those seen in earlier rounds alone must be gone.
  EXPECT_EQ(2u, memo.size()) << "only the last round's elements stay";
}

TEST(CanonicalizeDocument, ALongArrayNewToTheMemoOrPartlyKnownReadsAsWithout) {
  // Past the length from which a new array, or a run of elements new to
  // the memo, is read on every core: a fault far into it must give the
  // same first error, at the same place.
  auto long_array = [](const std::string& at_1500, bool (*taken)(int) = nullptr) {
    std::string out = R"({"a":1,"s":[)";
    bool first = true;
    for (int i = 0; i < 3000; ++i) {
      if (taken != nullptr && !taken(i)) continue;
      if (!first) out += i % 7 == 0 ? " ,\n" : ",";
      first = false;
      out += i == 1500 ? at_1500 : R"({"n":")" + std::to_string(i % 5) + R"(]}","id":)" + std::to_string(i) + "}";
    }
    return out + R"(],"z":[{"b":1,"a":2}]})";
  };
  // What the memo read before: nothing; the first hundred elements (a run
  // of 2,900 new ones follows); or two short stretches (runs of 1,900 and
  // of 900 new ones, the second too short to be read on every core).
  bool (*const seen_before[])(int) = {
      nullptr,
      [](int i) { return i < 100; },
      [](int i) { return i < 100 || (i >= 2000 && i < 2100); },
  };
  const std::string cases[] = {
      R"({"q":[1,{"y":2,"x":"\u00e9"}],"id":-0})",
      R"({"id":1}{"id":2})",
      R"({"id":1,})",
      R"({"id":"\ud800"})",
      R"(7)",
      R"({"id":1} x)",
      R"({"id":[1})",
      R"({"id":1.50e1})",
  };
  for (const std::string& at : cases) {
    std::string text = long_array(at);
    Result<CanonicalDocument> plain = canonicalize_document(text);
    for (auto seen : seen_before) {
      ElementMemo memo;
      if (seen != nullptr) {
        // Neither filter takes index 1500, so the element under test is not among those the memo
        // has read before the rounds below.
        ASSERT_TRUE(canonicalize_document(long_array("{}", seen), kMaxJsonDepth, &memo).ok());
        memo.end_round();
      }
      for (int round = 0; round < 2; ++round) {
        Result<CanonicalDocument> memoized = canonicalize_document(text, kMaxJsonDepth, &memo);
        expect_same_answer(plain, memoized, at);
        memo.end_round();
      }
    }
  }
  std::string cut = long_array("{}");
  // The last 30 bytes are the 22 after the array's last element and 8 of that element, so the text
  // now ends inside its "id" key.
  cut.resize(cut.size() - 30);
  ElementMemo memo;
  EXPECT_EQ(canonicalize_document(cut).error().text(),
            canonicalize_document(cut, kMaxJsonDepth, &memo).error().text());
}

TEST(CanonicalizeDocument, AnErrorInARecordNamesTheRecord) {
  // Records are counted from 1. In the first case the id is the record's own "s2", not the "i" of
  // the nested item. In the second it comes after the fault and is still named. Without an id, or
  // with the fault inside it, the number stands alone. A missing comma between records and a fault
  // outside an array give a position instead, also counted from 1: the second record's "{" is byte
  // 25.
  struct {
    std::string doc;
    const char* want;  // the end of the error text
  } cases[] = {
      {"{\"sales\":[{\"id\":\"s1\"},{\"items\":[{\"id\":\"i\"}],\"id\":\"s2\",\"note\":\"\xC3\"}]}",
       " (registro 2 de sales, id \"s2\")"},
      {"{\"clients\":[{\"name\":\"\x01\",\"id\":7}]}", " (registro 1 de clients, id 7)"},
      {"{\"clients\":[{\"name\":\"\xC3\"}]}", " (registro 1 de clients)"},
      {"{\"clients\":[{\"id\":\"c\xC3\"}]}", " (registro 1 de clients)"},
      {"{\"clients\":[{\"id\":\"c1\"} {\"id\":\"c2\"}]}", "na posição 25"},
      {"{\"settings\":{\"a\":\"\xC3\"}}", "na posição 19"},
  };
  for (const auto& c : cases) {
    for (bool with_memo : {false, true}) {
      ElementMemo memo;
      Result<CanonicalDocument> got = canonicalize_document(c.doc, kMaxJsonDepth, with_memo ? &memo : nullptr);
      ASSERT_FALSE(got.ok()) << c.doc;
      EXPECT_TRUE(got.error().text().ends_with(c.want)) << got.error().text();
    }
  }
}

TEST(ParseTextObject, AgreesWithTheParserOnTextObjects) {
  // Duplicate keys, where the last one wins, and halves of surrogate pairs, escaped or as raw
  // bytes, must come out as the parser has them.
  const char* texts[] = {
      R"({"json":"{\"a\":1}"})",
      R"( { "a" : "x" , "b" : "\u00e9\n\"\\\/\ud83d\ude00" , "a" : "last" } )",
      R"({})",
      R"({"nul":"\u0000","raw":"ção 😀"})",
      R"({"cut":"x\ud83d","low":"\ude00y"})",
      "{\"raw\":\"x\xED\xA0\xBD\"}",
  };
  for (const char* t : texts) {
    std::optional<Json> got = parse_text_object(t);
    ASSERT_TRUE(got.has_value()) << t;
    EXPECT_EQ(canonical_text(parse_json(t).value()), canonical_text(*got)) << t;
  }
  // Valid JSON with a value other than text gets the same empty answer as malformed text, so an
  // empty answer does not mean that the text is broken.
  const char* others[] = {
      R"({"a":1})", R"({"a":"x","b":null})", R"(["a"])", R"("a")", R"({"a":"x")",
      "{\"a\":\"\xC3\"}", R"({"a":"x"} x)", "{\"a\":\"\x01\"}",
  };
  for (const char* t : others) EXPECT_FALSE(parse_text_object(t).has_value()) << t;
}

TEST(CanonicalStringMember, FindsTextMembersOnly) {
  // The first case must pass over the nested "id". The third has a brace inside a string and "id"
  // as an array element, neither of which may be taken for structure or a key. Escapes are undone
  // in the answer.
  struct {
    const char* object;
    const char* key;
    const char* want;  // null: none
  } cases[] = {
      {R"({"a":{"id":"inner"},"id":"x1","z":2})", "id", "x1"},
      {R"({"id":5})", "id", nullptr},
      {R"({"a":"}","b":["id"]})", "id", nullptr},
      {R"({"id":"a\"b"})", "id", "a\"b"},
      {R"({})", "id", nullptr},
  };
  for (const auto& c : cases) {
    std::optional<std::string> got = canonical_string_member(c.object, c.key);
    if (c.want == nullptr) {
      EXPECT_FALSE(got.has_value()) << c.object;
    } else {
      ASSERT_TRUE(got.has_value()) << c.object;
      EXPECT_EQ(c.want, *got) << c.object;
    }
  }
}

TEST(JsonStrictEqual, KeepsNumberKindsApart) {
  // 20 and 20.0 differ because one is stored as a whole number and the other is not, while 0 and
  // -0 are equal. Member order does not matter, array order does, and a null member is not the
  // same as a missing one.
  struct {
    const char* a;
    const char* b;
    bool want;
  } cases[] = {
      {"20", "20.0", false},    {"20", "20", true},         {"-1", "-1", true},
      {"1.5", "1.5", true},     {"[1,2]", "[2,1]", false},  {R"({"a":1,"b":2})", R"({"b":2,"a":1})", true},
      {R"({"a":1})", R"({"a":1,"b":null})", false},         {"\"a\"", "\"a\"", true},
      {"null", "false", false}, {"0", "-0", true},          {"[]", "{}", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.want, json_strict_equal(parse_json(c.a).value(), parse_json(c.b).value()))
        << c.a << " vs " << c.b;
  }
  EXPECT_TRUE(json_strict_equal(Json(5), parse_json("5").value()));
}

}  // namespace pdv
