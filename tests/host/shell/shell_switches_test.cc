/*
 * Reads one set of switches twice, from the environment and the command line, changing only the
 * last argument of shell_switches. With false every switch must leave its default in place; with
 * true each must take effect.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "shell/shell_switches.h"

namespace pdv::test {
namespace {

// Every switch of the tests and the developers set, as a developer's shell
// might have them when the shop's program is started.
struct AllSwitchesSet {
  AllSwitchesSet() {
    for (const char* name : {"PDV_TEST_MODE", "PDV_BENCH", "PDV_DEVTOOLS", "PDV_NO_PAGE_EXTENSION",
                             "PDV_TEST_CRASH_FIRST_START"}) {
      ::setenv(name, "1", 1);
    }
    ::setenv("PDV_TEST_DIALOG_MS", "300", 1);
    ::setenv("PDV_NET_PROBES", "127.0.0.1:9", 1);
  }
  // Runs even when a check fails, so later tests in this process see none of these. The variables
  // are removed, not put back to earlier values, and a name added above must be added here too.
  ~AllSwitchesSet() {
    for (const char* name : {"PDV_TEST_MODE", "PDV_BENCH", "PDV_DEVTOOLS", "PDV_NO_PAGE_EXTENSION",
                             "PDV_TEST_CRASH_FIRST_START", "PDV_TEST_DIALOG_MS", "PDV_NET_PROBES"}) {
      ::unsetenv(name);
    }
  }
};

TEST(ShellSwitches, TheShopProgramIgnoresEveryTestAndDeveloperSwitch) {
  AllSwitchesSet set;
  std::string self = "pdv-tarvo", automation = "--automation";
  // Laid out as main receives it: writable strings, closed by a null pointer that the count of 2
  // leaves out.
  char* argv[] = {self.data(), automation.data(), nullptr};
  ShellOptions shop = shell_switches(2, argv, false);
  EXPECT_FALSE(shop.automation);
  EXPECT_FALSE(shop.test_mode);
  EXPECT_FALSE(shop.bench);
  EXPECT_FALSE(shop.devtools);
  // This one works the other way round: the extension is on by default and its switch turns it
  // off.
  EXPECT_TRUE(shop.page_extension);
  EXPECT_EQ(0, shop.dialog_ms);
  EXPECT_FALSE(shop.net_probes.has_value());
  EXPECT_FALSE(shop.crash_first_start);

  ShellOptions test = shell_switches(2, argv, true);
  EXPECT_TRUE(test.automation);
  EXPECT_TRUE(test.test_mode);
  EXPECT_TRUE(test.bench);
  EXPECT_TRUE(test.devtools);
  EXPECT_FALSE(test.page_extension);
  EXPECT_EQ(300, test.dialog_ms);
  EXPECT_EQ(std::optional<std::string>("127.0.0.1:9"), test.net_probes);
  EXPECT_TRUE(test.crash_first_start);
}

}  // namespace
}  // namespace pdv::test
