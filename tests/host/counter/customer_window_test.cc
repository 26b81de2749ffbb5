/*
 * Opens and closes the customer's window through a platform object and checks the answers given to
 * the page. A recording platform shows which window operations are asked for and in what order,
 * and can be told to fail. The plain HeadlessPlatform shows the answer where there are no windows
 * at all.
 */
#include "counter/customer_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/headless_platform.h"
#include "platform/platform.h"
#include "testutil.h"

namespace pdv {
namespace {

// Records the window operations asked of it; open_window answers "open".
class WindowPlatform : public HeadlessPlatform {
 public:
  Status open_window(const std::string& label) override {
    // Recorded before answering, so an attempt that fails is listed too.
    calls.push_back("open " + label);
    return open;
  }
  void destroy_window(const std::string& label) override { calls.push_back("destroy " + label); }

  // Set by a test before the call to make open_window fail with that error.
  Status open = Status::Ok();
  std::vector<std::string> calls;
};

TEST(CustomerDisplay, OpensAndClosesTheCustomerWindow) {
  WindowPlatform app;
  Result<Json> opened = open_customer_display(app);
  ASSERT_OK(opened);
  EXPECT_TRUE(opened.value().is_null());
  Result<Json> closed = close_customer_display(app);
  ASSERT_OK(closed);
  EXPECT_TRUE(closed.value().is_null());
  EXPECT_EQ((std::vector<std::string>{"open customer", "destroy customer"}), app.calls);
}

TEST(CustomerDisplay, ReportsAWindowThatCannotBeCreated) {
  struct {
    const char* why;
    const char* want;
  } cases[] = {
      {"falha do sistema de janelas",
       "Não foi possível abrir a tela do cliente: falha do sistema de janelas"},
  };
  for (const auto& c : cases) {
    WindowPlatform app;
    app.open = Error::Internal(c.why);
    Result<Json> r = open_customer_display(app);
    ASSERT_FALSE(r.ok()) << c.why;
    // The platform's text gets a prefix, but the kind of the error must stay internal.
    EXPECT_EQ(Error::Kind::kInternal, r.error().kind()) << c.why;
    EXPECT_EQ(c.want, r.error().text()) << c.why;
  }
}

TEST(CustomerDisplay, PlatformWithoutWindowsRefusesToOpen) {
  HeadlessPlatform app;
  Result<Json> r = open_customer_display(app);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ("Não foi possível abrir a tela do cliente: Operação indisponível sem janela.",
            r.error().text());
  // Closing succeeds even though no window could be opened.
  EXPECT_OK(close_customer_display(app));
}

}  // namespace
}  // namespace pdv
