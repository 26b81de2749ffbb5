// What the host core asks of the platform: the data folder, native dialogs,
// the end of the application. The window shell implements it; tests and
// tools/pdv-cmd use a headless one.
#ifndef PDV_PLATFORM_PLATFORM_H_
#define PDV_PLATFORM_PLATFORM_H_

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "json/json.h"
#include "util/result.h"

namespace pdv {

class PrinterSpooler;

class Platform {
 public:
  Platform() = default;
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;
  virtual ~Platform() = default;

  // The per-user data folder of the program. Does not create it. The error
  // text is the path service's own.
  virtual Result<std::filesystem::path> data_dir() = 0;

  // Shows a blocking native message box of the error kind and returns when
  // the user has closed it.
  virtual void show_error_box(const std::string& title, const std::string& text) = 0;

  // Asks the event loop to end the application with "code". Returns false
  // when the request could not be delivered.
  virtual bool request_exit(int code) = 0;

  // The operations below have defaults for platforms without windows: the
  // pickers and window operations fail with kNoWindowText, events go
  // nowhere. Each blocks its caller until done; call them from a worker or
  // command thread, never from the event loop's own thread.

  // A native open-file picker with one filter named "filter_name" that
  // shows the files matching "patterns", file-name globs ("*.json").
  // Success holds the chosen path, or nullopt when the user cancelled.
  virtual Result<std::optional<std::filesystem::path>> pick_file(
      const std::string& title, const std::string& filter_name,
      const std::vector<std::string>& patterns);

  // A native folder picker; nullopt when the user cancelled.
  virtual Result<std::optional<std::filesystem::path>> pick_folder(const std::string& title);

  // Shows the window "label" ("customer"): un-minimises and focuses it when
  // it exists, else creates it.
  virtual Status open_window(const std::string& label);

  // Destroys the window "label" when it exists, without a close request.
  virtual void destroy_window(const std::string& label);

  // Sends the application event "event" to every window listening to it.
  virtual void emit_event(const std::string& event, const Json& payload);

  // The print system for raw jobs; by default this machine's.
  virtual PrinterSpooler& spooler();

  // The version of the web engine that shows the pages ("2.44.3"); none
  // without a window.
  virtual std::optional<std::string> engine_version();

  // The "host:port" addresses the online check tries, in order; by default
  // three public DNS resolvers of different providers on port 443.
  virtual std::vector<std::string> net_probe_addresses();
};

// The addresses of a comma-separated list, empty items left out.
std::vector<std::string> probe_address_list(const std::string& text);

inline constexpr char kNoWindowText[] = "Operação indisponível sem janela.";

// Linux data folder: $XDG_DATA_HOME/<identifier>, or
// ~/.local/share/<identifier> when XDG_DATA_HOME is unset or not absolute.
Result<std::filesystem::path> xdg_data_dir(const std::string& identifier);

}  // namespace pdv

#endif  // PDV_PLATFORM_PLATFORM_H_
