// The switches of the tests, the benchmarks and the developers, read from
// the command line and the environment. Only the program built for them
// (pdv-tarvo-test) obeys them: in a shop's program they would swap the
// native dialogs for canned answers, let a driver take the window, open
// the web inspector or point the online check elsewhere.
#ifndef PDV_SHELL_SHELL_SWITCHES_H_
#define PDV_SHELL_SHELL_SWITCHES_H_

#include <optional>
#include <string>

namespace pdv {

struct ShellOptions {
  bool automation = false;  // --automation: WebKitWebDriver drives the program
  bool test_mode = false;   // PDV_TEST_MODE=1: canned dialogs, log lines on stderr
  bool bench = false;       // PDV_BENCH=1: the bridge benchmark's commands
  bool devtools = false;    // PDV_DEVTOOLS (any value): the web inspector
  // PDV_NO_PAGE_EXTENSION (any value) turns it off: long texts then go
  // through the script message handler.
  bool page_extension = true;
  // PDV_TEST_DIALOG_MS: how long a test mode's error box stays up.
  int dialog_ms = 0;
  // PDV_TEST_DIALOG_CLOSE: a file; a test mode's error box stays up until
  // it exists (the test has read the box), whatever dialog_ms says.
  std::string dialog_close_file;
  // PDV_NET_PROBES: the online check's "host:port" list, comma-separated.
  std::optional<std::string> net_probes;
  // PDV_TEST_CRASH_FIRST_START=1: the watched first start after an update
  // dies before its window, as a broken new version would.
  bool crash_first_start = false;
  // PDV_TEST_HOLD_READ_AHEAD_MS: the read-ahead of the stored rows while
  // the sign-in list shows holds its reading open this long once the rows
  // are read, as on a slow, busy computer.
  int hold_read_ahead_ms = 0;
  // A next version of the test program whose set-up refuses the store
  // (set in main from the program's own mark, never by a switch).
  bool refuse_store = false;
};

// The options of "argv" and the environment when "obey" (the test
// program); the defaults, whatever is set, otherwise.
ShellOptions shell_switches(int argc, char** argv, bool obey);

}  // namespace pdv

#endif  // PDV_SHELL_SHELL_SWITCHES_H_
