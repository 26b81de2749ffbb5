#include "shell/bridge_message.h"

#include <gtest/gtest.h>

#include "testutil.h"

namespace pdv {

TEST(BridgeMessage, SplitsHeaderAndPayload) {
  Result<BridgeMessage> m = parse_bridge_message("{\"op\":\"invoke\",\"name\":\"app_info\"}\n{\"a\":\"x\\ny\"}");
  ASSERT_TRUE(m.ok());
  EXPECT_EQ("invoke", m.value().op);
  EXPECT_EQ("app_info", m.value().name);
  EXPECT_EQ("{\"a\":\"x\\ny\"}", m.value().payload);
  for (const char* bad : {"", "nada", "[1]\n{}", "{\"name\":\"x\"}\n{}", "{\"op\":5}"}) {
    EXPECT_FALSE(parse_bridge_message(bad).ok()) << bad;
  }
}

TEST(BridgeMessage, PayloadsHandedOnAreOneJsonValue) {
  EXPECT_EQ("null", clean_payload("").value());
  EXPECT_EQ("{\"a\":1}", clean_payload(" {\"a\" : 1} ").value());
  EXPECT_FALSE(clean_payload("1); alert(1").ok());
}

TEST(BridgeMessage, ArgumentsFromTheTextOrTheJsonPayload) {
  // A named text argument is taken as it is, whatever it holds.
  std::string odd("{\"a\":\0 \\ \"", 10);
  BridgeMessage m;
  m.text_arg = "json";
  m.payload = odd;
  Result<Json> text = command_args(m);
  ASSERT_OK(text);
  EXPECT_EQ(odd, text.value()["json"].get<std::string>());

  struct {
    const char* payload;
    const char* want;  // canonical JSON of the arguments; null: refused
  } cases[] = {
      {"", "{}"},
      {"{\"json\":\"x\\ny\"}", "{\"json\":\"x\\ny\"}"},
      {"{\"n\":5,\"list\":[1]}", "{\"list\":[1],\"n\":5}"},
      {"{\"json\":", nullptr},
  };
  for (const auto& c : cases) {
    BridgeMessage j;
    j.payload = c.payload;
    Result<Json> args = command_args(j);
    if (c.want == nullptr) {
      EXPECT_FALSE(args.ok()) << c.payload;
    } else {
      ASSERT_OK(args) << c.payload;
      EXPECT_EQ(c.want, canonical_text(args.value())) << c.payload;
    }
  }
}

TEST(BridgeMessage, AnswersKeepStringsUnlessJsonIsAsked) {
  BridgeAnswer raw = make_answer(Json("a\"b"), false);
  EXPECT_TRUE(raw.ok && raw.is_string);
  EXPECT_EQ("a\"b", raw.text);
  BridgeAnswer json = make_answer(Json("a\"b"), true);
  EXPECT_TRUE(json.ok && !json.is_string);
  EXPECT_EQ("\"a\\\"b\"", json.text);
  BridgeAnswer object = make_answer(Json::parse("{\"b\":1,\"a\":null}"), false);
  EXPECT_EQ("{\"a\":null,\"b\":1}", object.text);
  BridgeAnswer error = make_answer(Result<Json>(Error::Invalid("Quantidade inválida: 0")), true);
  EXPECT_FALSE(error.ok);
  EXPECT_EQ("Quantidade inválida: 0", error.text);
}

TEST(BridgeMessage, AJsonDocumentAnswerGoesAsItsOwnText) {
  struct Case {
    Json value;
    bool strings_as_json;
    const char* text;
    bool is_string;
  };
  const Case cases[] = {
      // The sealed way: the document's text as it is, read once by the page.
      {Json(R"({"sales":[{"id":"s1","note":"a\"b"}]})"), true, R"({"sales":[{"id":"s1","note":"a\"b"}]})", false},
      // A store with no document answers "", which is no JSON text.
      {Json(""), true, R"("")", false},
      // The other way keeps the string for the page to read.
      {Json(R"({"a":1})"), false, R"({"a":1})", true},
  };
  for (const Case& c : cases) {
    BridgeAnswer a = make_answer(c.value, c.strings_as_json, /*json_text=*/true);
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(c.text, a.text);
    EXPECT_EQ(c.is_string, a.is_string);
  }
  BridgeAnswer error = make_answer(Result<Json>(Error::Internal("Banco de dados indisponível.")), true, true);
  EXPECT_FALSE(error.ok);
  EXPECT_EQ("Banco de dados indisponível.", error.text);
}

// A page's message that is broken, or nested deeper than any document, is
// answered with a text: nothing in the host follows the nesting down.
TEST(BridgeMessage, RefusesDeepOrBrokenMessagesWithAText) {
  std::string deep = std::string(200000, '[') + std::string(200000, ']');
  Result<BridgeMessage> header = parse_bridge_message(deep + "\n{}");
  ASSERT_FALSE(header.ok());
  EXPECT_EQ("Mensagem inválida: cabeçalho ilegível.", header.error().text());

  BridgeMessage m;
  std::string payload = "{\"a\":" + deep + "}";
  m.payload = payload;
  Result<Json> args = command_args(m);
  ASSERT_FALSE(args.ok());
  EXPECT_EQ(0u, args.error().text().rfind("JSON inválido: ", 0)) << args.error().text();
  Result<std::string> cleaned = clean_payload(payload);
  ASSERT_FALSE(cleaned.ok());
  EXPECT_EQ(0u, cleaned.error().text().rfind("JSON inválido: ", 0)) << cleaned.error().text();
}

TEST(BridgeMessage, AnAnswerTooLongForThePageGetsAText) {
  EXPECT_EQ("", too_long_for_page(kLongestPageValue));
  EXPECT_EQ("Resposta grande demais para a página: 2147 MB.", too_long_for_page(kLongestPageValue + 1));
  EXPECT_EQ("Resposta grande demais para a página: 300 MB.", too_long_for_page(300000000, 0));
}

}  // namespace pdv
