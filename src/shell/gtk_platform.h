// GtkPlatform: the host core's platform on GTK: native dialogs, windows,
// events and the end of the application, each carried out on the main loop.
//
// Threads: called from any thread (the command thread, the workers, a
// dialog's own thread); every GTK call it makes runs on the main loop, and
// the callers get paths, texts and results only.
#ifndef PDV_SHELL_GTK_PLATFORM_H_
#define PDV_SHELL_GTK_PLATFORM_H_

#include <string>
#include <vector>

#include "platform/platform.h"

namespace pdv {

class Shell;

class GtkPlatform : public Platform {
 public:
  explicit GtkPlatform(Shell& shell, bool test_mode) : shell_(shell), test_mode_(test_mode) {}

  Result<std::filesystem::path> data_dir() override;
  // In test mode the box is written to stderr and closes by itself after
  // the options' dialog_ms (PDV_TEST_DIALOG_MS; 0 when unset), or once the
  // file PDV_TEST_DIALOG_CLOSE names exists, when that is set.
  void show_error_box(const std::string& title, const std::string& text) override;
  bool request_exit(int code) override;
  // In test mode: the path in PDV_TEST_PICK_FILE / PDV_TEST_PICK_FOLDER, or
  // a cancel when it is unset or empty.
  Result<std::optional<std::filesystem::path>> pick_file(
      const std::string& title, const std::string& filter_name,
      const std::vector<std::string>& patterns) override;
  Result<std::optional<std::filesystem::path>> pick_folder(const std::string& title) override;
  Status open_window(const std::string& label) override;
  void destroy_window(const std::string& label) override;
  void emit_event(const std::string& event, const Json& payload) override;
  // The test program's PDV_NET_PROBES when it is set.
  std::vector<std::string> net_probe_addresses() override;
  // The WebKitGTK library's own version numbers.
  std::optional<std::string> engine_version() override;

 private:
  Result<std::optional<std::filesystem::path>> pick(const std::string& title, bool folder,
                                                    const std::string& filter_name,
                                                    const std::vector<std::string>& patterns);

  Shell& shell_;
  bool test_mode_;
};

}  // namespace pdv

#endif  // PDV_SHELL_GTK_PLATFORM_H_
