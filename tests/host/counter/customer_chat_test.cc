/*
 * Takes a phone number and a message to a chat link, calling each step directly in this process:
 * the number rule, the message cleaning and the link. open_customer_chat is only run with a number
 * it must refuse, so no link is opened.
 */
#include "counter/customer_chat.h"

#include <gtest/gtest.h>

#include "testutil.h"

namespace pdv {
namespace {

constexpr char kBadNumber[] =
    "Número de WhatsApp inválido. Use DDD + número, por exemplo (11) 99999-8888.";

TEST(ChatNumber, NormalisesBrazilianNumbers) {
  struct Case {
    const char* phone;
    const char* number;
  } cases[] = {
      {"(11) 99999-8888", "5511999998888"},
      {"(11) 9999-8888", "551199998888"},
      {"0 11 99999-8888", "5511999998888"},
      {"0011999998888", "5511999998888"},
      {"+55 (11) 99999-8888", "5511999998888"},
      {"551199998888", "551199998888"},
      {"5521987654321", "5521987654321"},
  };
  for (const Case& c : cases) {
    Result<std::string> n = chat_number(c.phone);
    ASSERT_OK(n);
    EXPECT_EQ(c.number, n.value()) << c.phone;
  }
}

TEST(ChatNumber, RefusesOtherLengths) {
  // These hold 0, 8, 9, 13 and 14 digits. The one with 13 is refused because it does not start
  // with 55.
  for (const char* phone : {"", "9999-8888", "119999888", "1199998888777", "44 11 99999-8888 1"}) {
    Result<std::string> n = chat_number(phone);
    ASSERT_FALSE(n.ok()) << phone;
    EXPECT_EQ(kBadNumber, n.error().text()) << phone;
  }
}

TEST(ChatMessage, DropsControlsKeepsLineFeedsAndCuts) {
  EXPECT_EQ("ab\ncd", chat_message("a\tb\r\ncd"));
  // U+0085 is the byte pair C2 85 and sits right before "á", C3 A1. It must go as a whole
  // character and leave its neighbour's bytes alone.
  EXPECT_EQ("Olá", chat_message("  Ol\xC2\x85\xC3\xA1\x7F  "));
  EXPECT_EQ("Parabéns 🎉", chat_message("Parabéns 🎉\n"));
  std::string longer(2000, 'x');
  EXPECT_EQ(std::string(1500, 'x'), chat_message(longer));
  // The cut counts characters, not bytes.
  std::string accents;
  for (int i = 0; i < 1600; ++i) accents += "é";
  std::string kept;
  for (int i = 0; i < 1500; ++i) kept += "é";
  EXPECT_EQ(kept, chat_message(accents));
}

TEST(ChatLink, EncodesTheMessageAsTheQueryValue) {
  // "&" and "=" are encoded too; left plain, "&" would end the text value and start another
  // parameter.
  EXPECT_EQ("https://wa.me/5511999998888?text=Ol%C3%A1%2C%20Ana%21%0Aa%26b%3Dc",
            chat_link("5511999998888", "Olá, Ana!\na&b=c"));
}

TEST(OpenCustomerChat, RefusesABadNumberBeforeOpening) {
  ::setenv("PDV_URL_OPENER", "/nonexistent/opener", 1);
  Result<Json> r = open_customer_chat("123", "oi");
  ::unsetenv("PDV_URL_OPENER");
  // The variable is already unset here, because a failed ASSERT returns at once and would leave it
  // set for later tests in this process.
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(kBadNumber, r.error().text());
}

}  // namespace
}  // namespace pdv
