// A stand-in for the browser in tests: PDV_URL_OPENER pointed at a script
// that writes each argument it gets on a line of its own into a file.
#ifndef PDV_TESTS_HOST_FAKE_URL_OPENER_H_
#define PDV_TESTS_HOST_FAKE_URL_OPENER_H_

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "testutil.h"

namespace pdv::test {

class FakeUrlOpener {
 public:
  // Sets PDV_URL_OPENER for this process unless "set_env" is false (the
  // caller then passes script() to a child itself).
  explicit FakeUrlOpener(bool set_env = true) : set_env_(set_env) {
    script_ = dir_.path() / "opener";
    out_ = dir_.path() / "args";
    std::ofstream(script_) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > "
                           << out_.string() << ".tmp && mv " << out_.string() << ".tmp "
                           << out_.string() << "\n";
    std::filesystem::permissions(script_, std::filesystem::perms::owner_all);
    if (set_env_) ::setenv("PDV_URL_OPENER", script_.c_str(), 1);
  }
  ~FakeUrlOpener() {
    if (set_env_) ::unsetenv("PDV_URL_OPENER");
  }

  const std::filesystem::path& script() const { return script_; }
  bool called() const { return std::filesystem::exists(out_); }

  // What the opener was called with; waits a little, since nobody waits for
  // the started program.
  std::string args() {
    for (int i = 0; i < 300 && !called(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream in(out_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  bool set_env_;
  TempDir dir_;
  std::filesystem::path script_, out_;
};

}  // namespace pdv::test

#endif  // PDV_TESTS_HOST_FAKE_URL_OPENER_H_
