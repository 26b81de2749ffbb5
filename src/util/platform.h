// What the host core asks of the platform: the data folder, native dialogs,
// the end of the application. The window shell implements it; tests and
// tools/pdv-cmd use a headless one.
#ifndef PDV_UTIL_PLATFORM_H_
#define PDV_UTIL_PLATFORM_H_

#include <filesystem>
#include <optional>
#include <string>

#include "util/result.h"

namespace pdv {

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
};

// Linux data folder: $XDG_DATA_HOME/<identifier>, or
// ~/.local/share/<identifier> when XDG_DATA_HOME is unset or not absolute.
Result<std::filesystem::path> xdg_data_dir(const std::string& identifier);

}  // namespace pdv

#endif  // PDV_UTIL_PLATFORM_H_
