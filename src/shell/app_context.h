// The application context: identity, the windows, the content security
// policy and what each window's page may ask of the shell. Constant; built
// once at start.
#ifndef PDV_SHELL_APP_CONTEXT_H_
#define PDV_SHELL_APP_CONTEXT_H_

#include <string>
#include <string_view>
#include <vector>

namespace pdv {

// Our own scheme and origin: pages live under pdv://app/.
inline constexpr char kScheme[] = "pdv";
inline constexpr char kOrigin[] = "pdv://app";
// The page-to-host origin named in connect-src (plain HTTP, never served).
inline constexpr char kIpcOrigin[] = "http://ipc.localhost";

struct WindowDef {
  std::string label;
  std::string page;  // "/index.html"
  std::string title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
};

struct AppContext {
  std::string product_name;
  std::string version;
  std::string identifier;
  WindowDef main_window;
  WindowDef customer_window;
  // The policy as stored: directives in order, joined by "; ".
  std::string csp;
  // The policy served with every HTML page and set on each web view: "csp"
  // with the hashes of the shell's injected scripts added to script-src.
  std::string page_csp;
};

// The stored policy text, with "ipc_origin" at the end of connect-src.
std::string content_security_policy(std::string_view ipc_origin);

// "csp" with each of "hashes" ("sha256-...") appended to script-src; every
// other directive goes out exactly as written.
std::string add_script_hashes(const std::string& csp, const std::vector<std::string>& hashes);

// "sha256-{base64 of the SHA-256 of text}", the CSP hash source of a script.
std::string csp_hash_source(std::string_view text);

// Builds the context. Run on the context thread.
AppContext build_app_context();

// The shell's own operations a window's page may ask for: "emit",
// "emitTo", "listen", "unlisten", "window.close", "window.destroy",
// "window.minimize", "window.toggleMaximize", "window.startDragging".
bool window_allows(std::string_view label, std::string_view op);

// "Command {op} not allowed by ACL".
std::string not_allowed_text(std::string_view op);

// True when "uri" is a page of our own origin (pdv://app/...).
bool is_own_uri(std::string_view uri);

}  // namespace pdv

#endif  // PDV_SHELL_APP_CONTEXT_H_
