// Threads: Platform is called from any thread; an implementation that
// touches windows does so on its own main loop (shell/gtk_platform.h) and
// hands back plain values.
#include "platform/platform.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "spooler/printer_spooler.h"

namespace pdv {

// These defaults serve a platform without windows: calls that owe a result fail with
// kNoWindowText, while destroy_window and emit_event do nothing.
Result<std::optional<std::filesystem::path>> Platform::pick_file(
    const std::string&, const std::string&, const std::vector<std::string>&) {
  return Error::Internal(kNoWindowText);
}

Result<std::optional<std::filesystem::path>> Platform::pick_folder(const std::string&) {
  return Error::Internal(kNoWindowText);
}

Status Platform::open_window(const std::string&) { return Error::Internal(kNoWindowText); }

void Platform::destroy_window(const std::string&) {}

void Platform::emit_event(const std::string&, const Json&) {}

PrinterSpooler& Platform::spooler() { return system_spooler(); }

std::optional<std::string> Platform::engine_version() { return std::nullopt; }

// Numeric addresses, so the probe does not depend on a DNS lookup.
std::vector<std::string> Platform::net_probe_addresses() {
  return {"1.1.1.1:443", "8.8.8.8:443", "9.9.9.9:443"};
}

// Splits at commas and skips empty entries: "a:1,,b:2" gives "a:1" and "b:2". Spaces are kept as
// part of an entry.
std::vector<std::string> probe_address_list(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    // The last entry runs to the end of the text; start then becomes size + 1, which ends the
    // loop.
    if (comma == std::string::npos) comma = text.size();
    if (comma > start) out.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
  return out;
}

Result<std::filesystem::path> xdg_data_dir(const std::string& identifier) {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // A relative value is ignored, as the XDG rules ask; it would make the folder depend on the
  // working directory.
  if (xdg != nullptr && xdg[0] == '/') return std::filesystem::path(xdg) / identifier;
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') {
    // Without an absolute HOME, the user database supplies the home folder, and its path must pass
    // the same test.
    const passwd* pw = getpwuid(getuid());
    home = pw != nullptr ? pw->pw_dir : nullptr;
  }
  if (home == nullptr || home[0] != '/') {
    return Error::NotFound("pasta pessoal do usuário não encontrada");
  }
  return std::filesystem::path(home) / ".local" / "share" / identifier;
}

}  // namespace pdv
