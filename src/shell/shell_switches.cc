/*
 * Builds a ShellOptions from the command line and the environment, or hands back the struct's
 * defaults untouched when obey is false.
 */
#include "shell/shell_switches.h"

#include <cstdlib>
#include <cstring>

#include "shell/page_channel.h"

namespace pdv {
namespace {

bool env_on(const char* name) {
  const char* v = std::getenv(name);
  // Exactly "1" turns a switch on; "true", "01" or an empty value leave it off.
  return v != nullptr && std::strcmp(v, "1") == 0;
}

bool env_set(const char* name) { return std::getenv(name) != nullptr; }

}  // namespace

ShellOptions shell_switches(int argc, char** argv, bool obey) {
  ShellOptions options;
  if (!obey) return options;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--automation") == 0) options.automation = true;
  }
  options.test_mode = env_on("PDV_TEST_MODE");
  options.bench = env_on("PDV_BENCH");
  options.devtools = env_set("PDV_DEVTOOLS");
  // Inverted: setting the variable, even to "0", turns the extension off.
  options.page_extension = !env_set(kNoPageExtensionEnv);
  if (const char* ms = std::getenv("PDV_TEST_DIALOG_MS")) options.dialog_ms = std::atoi(ms);
  if (const char* file = std::getenv("PDV_TEST_DIALOG_CLOSE")) options.dialog_close_file = file;
  // A variable set to nothing still fills the optional, unlike an unset one.
  if (const char* probes = std::getenv("PDV_NET_PROBES")) options.net_probes = probes;
  options.crash_first_start = env_on("PDV_TEST_CRASH_FIRST_START");
  if (const char* ms = std::getenv("PDV_TEST_HOLD_READ_AHEAD_MS")) options.hold_read_ahead_ms = std::atoi(ms);
  return options;
}

}  // namespace pdv
