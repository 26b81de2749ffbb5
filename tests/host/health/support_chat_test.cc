// The support chat link: the message cleaned and cut, the support number.
#include "health/support_chat.h"

#include <gtest/gtest.h>

#include <string>

#include "fake_url_opener.h"
#include "testutil.h"

namespace pdv {
namespace {

TEST(OpenSupportChat, DropsTabsKeepsLineBreaksAndOpensTheSupportNumber) {
  test::FakeUrlOpener opener;
  // The outer spaces and the last line break are trimmed and the tab goes without leaving a space,
  // so the words join as "Olá!Preciso". The line break inside stays, as %0A. The \n at the end of
  // the expected text comes from the opener's record.
  ASSERT_OK(open_support_chat("  Olá!\tPreciso de ajuda.\nLoja: —\n"));
  EXPECT_EQ("https://wa.me/551140040000?text=Ol%C3%A1%21Preciso%20de%20ajuda.%0ALoja%3A%20%E2%80%94\n",
            opener.args());
}

TEST(OpenSupportChat, KeepsTheFirst600Characters) {
  test::FakeUrlOpener opener;
  ASSERT_OK(open_support_chat(std::string(600, 'a') + std::string(100, 'b')));
  EXPECT_EQ("https://wa.me/551140040000?text=" + std::string(600, 'a') + "\n", opener.args());
}

TEST(OpenSupportChat, ABrowserThatCannotStartIsTheError) {
  test::ScopedEnv env("PDV_URL_OPENER", "/nonexistent/opener");
  Result<Json> r = open_support_chat("oi");
  ASSERT_FALSE(r.ok());
  // rfind from position 0 tests the start alone; the reason after the colon is left open.
  EXPECT_EQ(0u, r.error().text().rfind("Não foi possível abrir o navegador: ", 0)) << r.error().text();
}

}  // namespace
}  // namespace pdv
