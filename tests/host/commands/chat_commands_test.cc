// The chat link: number rule, message cleaning, the link, and
// open_customer_chat through pdv-cmd with a stand-in browser.
#include "commands/chat_commands.h"

#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "fake_url_opener.h"
#include "store/pdv_cmd_driver.h"

namespace pdv {
namespace {

using test::call;
using test::err;
using test::ok;

constexpr char kBadNumber[] =
    "Número de WhatsApp inválido. Use DDD + número, por exemplo (11) 99999-8888.";

// Only ASCII digits count, and leading zeros go first. Then 10 or 11 digits get 55 in front, while
// 12 or 13 that already start with 55 stay. So "(11) 9999-8888" gives 1199998888 and then
// 551199998888. Eleven zeros leave nothing and are refused.
TEST(ChatNumber, CountryCodeAndLeadingZeros) {
  struct {
    const char* phone;
    const char* want;  // nullptr: refused
  } cases[] = {
      {"(11) 99999-8888", "5511999998888"},
      {"(11) 9999-8888", "551199998888"},
      {"011999998888", "5511999998888"},  // leading zero before 11 digits
      {"0011999998888", "5511999998888"},
      {"5511999998888", "5511999998888"},  // 13 digits with 55 kept
      {"551199998888", "551199998888"},
      {"+55 (11) 99999-8888", "5511999998888"},
      {"99998888", nullptr},
      {"", nullptr},
      {"00000000000", nullptr},
      {"12345678901234", nullptr},
      {"119999888８", nullptr},  // a full-width digit is no ASCII digit
  };
  for (const auto& c : cases) {
    Result<std::string> got = chat_number(c.phone);
    if (c.want == nullptr) {
      ASSERT_FALSE(got.ok()) << c.phone;
      EXPECT_EQ(kBadNumber, got.error().text());
    } else {
      ASSERT_OK(got);
      EXPECT_EQ(c.want, got.value()) << c.phone;
    }
  }
}

TEST(ChatMessage, DropsControlsCutsAndTrims) {
  EXPECT_EQ("a\nb c", chat_message("a\r\nb\t c"));
  EXPECT_EQ("x\ny", chat_message("  x\ny\n  "));
  // The literal is split after \x7f because a hex escape takes every hex digit that follows, and
  // "b" is one.
  EXPECT_EQ("ab", chat_message("a\x7f" "b\xc2\x85"));  // DEL and U+0085
  EXPECT_EQ(std::string(1500, 'z'), chat_message(std::string(2000, 'z')));
  // The cut counts characters, not bytes.
  std::string accents;
  // Each "é" takes two bytes in UTF-8, so a cut at 1500 bytes would keep only 750 of them.
  for (int i = 0; i < 1600; ++i) accents += "é";
  std::string cut;
  for (int i = 0; i < 1500; ++i) cut += "é";
  EXPECT_EQ(cut, chat_message(accents));
  EXPECT_EQ("", chat_message("\t\r "));
}

// Each UTF-8 byte outside the plain set is encoded, so "á" becomes %C3%A1. A space is %20 and not
// "+", and a real "+" becomes %2B.
TEST(ChatLink, PercentEncodesTheMessage) {
  EXPECT_EQ("https://wa.me/5511999998888?text=Ol%C3%A1%2C%20tudo%3F%0A%2ATotal%2A%20%26%20%2B",
            chat_link("5511999998888", "Olá, tudo?\n*Total* & +"));
}

class OpenCustomerChat : public ::testing::Test {
 protected:
  void SetUp() override { cmd_.env["PDV_URL_OPENER"] = opener_.script().string(); }

  // False leaves this process's environment alone; SetUp hands the script to the pdv-cmd child
  // through cmd_.env instead.
  test::FakeUrlOpener opener_{false};
  test::PdvCmdDriver cmd_;
};

TEST_F(OpenCustomerChat, OpensTheLinkWithoutASession) {
  auto out = cmd_.run({call("open_customer_chat",
                            {{"phone", "(21) 98888-7777"}, {"text", "*Loja*\nVenda nº 0007"}})});
  EXPECT_EQ(ok(nullptr), out[0]);
  // The script prints one line for each argument, so a single line shows that the link arrived as
  // one argument. args() waits up to three seconds for it.
  EXPECT_EQ("https://wa.me/5521988887777?text=%2ALoja%2A%0AVenda%20n%C2%BA%200007\n", opener_.args());
}

TEST_F(OpenCustomerChat, RefusesABadNumberAndOpensNothing) {
  auto out = cmd_.run({call("open_customer_chat", {{"phone", "9999-8888"}, {"text", "x"}}),
                       call("open_customer_chat", {{"phone", 11999998888}, {"text", "x"}})});
  EXPECT_EQ(err(kBadNumber), out[0]);
  EXPECT_NE(std::string::npos, out[1].find("invalid args")) << out[1];
  // Nobody waits for the opener, so one started by mistake needs a moment to leave its file before
  // the check.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(opener_.called());
}

}  // namespace
}  // namespace pdv
