#include "util/browser.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "testutil.h"

namespace pdv {
namespace {

// Points PDV_URL_OPENER at a script that writes each argument it gets on a
// line of its own into "out".
class FakeOpener {
 public:
  FakeOpener() {
    script_ = dir_.path() / "opener";
    out_ = dir_.path() / "args";
    std::ofstream(script_) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > "
                           << out_.string() << ".tmp && mv " << out_.string() << ".tmp "
                           << out_.string() << "\n";
    std::filesystem::permissions(script_, std::filesystem::perms::owner_all);
    ::setenv("PDV_URL_OPENER", script_.c_str(), 1);
  }
  ~FakeOpener() { ::unsetenv("PDV_URL_OPENER"); }

  // What the opener was called with; waits a little, since nobody waits for
  // the started program.
  std::string args() {
    for (int i = 0; i < 200 && !std::filesystem::exists(out_); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream in(out_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  test::TempDir dir_;
  std::filesystem::path script_, out_;
};

}  // namespace

TEST(OpenInBrowser, PassesTheLinkAsOneArgumentWithoutAShell) {
  FakeOpener opener;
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
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(0u, s.error().text().find("Não foi possível abrir o navegador: No such file"))
      << s.error().text();
}

}  // namespace pdv
