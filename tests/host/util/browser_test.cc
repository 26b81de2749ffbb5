/*
 * Checks what open_in_browser hands to the opener program, which links it refuses, and the error
 * it gives when that program cannot be started.
 */
#include "util/browser.h"

#include <string>

#include <gtest/gtest.h>

#include "fake_url_opener.h"
#include "testutil.h"

namespace pdv {
namespace {

using FakeOpener = test::FakeUrlOpener;

}  // namespace

TEST(OpenInBrowser, PassesTheLinkAsOneArgumentWithoutAShell) {
  FakeOpener opener;
  // A shell would cut this link at the semicolon and expand the $(...) part, so reading it back
  // whole on one line shows that no shell handled it.
  std::string url = "https://chat.example/5511999998888?text=a%20b%26c;$(touch%20x)";
  ASSERT_OK(open_in_browser(url));
  EXPECT_EQ(url + "\n", opener.args());
}

TEST(OpenInBrowser, RefusesAnythingButPlainHttps) {
  FakeOpener opener;
  const char* refused[] = {"http://example.com", "file:///etc/passwd", "javascript:alert(1)",
                           "https://", "https://a b", "-https://x", "https://x\n", ""};
  for (const char* url : refused) {
    Status s = open_in_browser(url);
    ASSERT_FALSE(s.ok()) << url;
    EXPECT_EQ("Não foi possível abrir o navegador: endereço não permitido", s.error().text()) << url;
  }
}

TEST(OpenInBrowser, ReportsAProgramThatCannotStart) {
  ::setenv("PDV_URL_OPENER", "/nonexistent/opener", 1);
  Status s = open_in_browser("https://example.com");
  ::unsetenv("PDV_URL_OPENER");
  // The variable is unset before this check because a failed ASSERT leaves the test at once and
  // would keep it set for later tests.
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(0u, s.error().text().find("Não foi possível abrir o navegador: arquivo ou pasta não encontrado"))
      << s.error().text();
}

}  // namespace pdv
