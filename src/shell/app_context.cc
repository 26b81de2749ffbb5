/*
 * Builds the fixed description of the application and answers what a page may ask for. The policy
 * is made in two stages: the directives are joined into one text, then the hashes of both windows'
 * bridge scripts are put into script-src. Permission checks compare a window label and an
 * operation with fixed lists and refuse whatever is not listed.
 */
#include "shell/app_context.h"

#include <sodium.h>

#include "lib/app_identity.h"
#include "shell/bridge_script.h"

namespace pdv {

std::string content_security_policy(std::string_view ipc_origin) {
  const std::pair<const char*, std::string> directives[] = {
      {"default-src", "'self'"},
      {"script-src", "'self'"},
      {"style-src", "'self' 'unsafe-inline'"},
      {"font-src", "'self'"},
      {"img-src", "'self' data:"},
      {"connect-src", "'self' ipc: " + std::string(ipc_origin)},
      {"object-src", "'none'"},
      {"base-uri", "'self'"},
      {"form-action", "'self'"},
      {"frame-ancestors", "'none'"},
  };
  std::string out;
  for (const auto& [name, sources] : directives) {
    if (!out.empty()) out += "; ";
    out += std::string(name) + " " + sources;
  }
  return out;
}

std::string add_script_hashes(const std::string& csp, const std::vector<std::string>& hashes) {
  const std::string key = "script-src ";
  // The space at the end of the key keeps a longer name such as script-src-elem from matching. A
  // policy without the directive comes back unchanged.
  size_t at = csp.find(key);
  if (at == std::string::npos) return csp;
  size_t end = csp.find(';', at);
  if (end == std::string::npos) end = csp.size();
  std::string extra;
  for (const std::string& h : hashes) extra += " '" + h + "'";
  // The hashes go in just before the semicolon: "script-src 'self'; style-src 'self'" with
  // "sha256-x" becomes "script-src 'self' 'sha256-x'; style-src 'self'".
  return csp.substr(0, end) + extra + csp.substr(end);
}

std::string csp_hash_source(std::string_view text) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  // The length macro counts the final NUL, so the buffer can be read as a C string: 32 digest
  // bytes give 44 characters and the NUL.
  char b64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(b64, sizeof b64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  return "sha256-" + std::string(b64);
}

AppContext build_app_context() {
  AppContext ctx;
  ctx.product_name = kProductName;
  ctx.version = kVersion;
  ctx.identifier = kAppIdentifier;
  ctx.main_window = {"main", "/index.html", kProductName, 1280, 800, 960, 600};
  ctx.customer_window = {"customer", "/cliente.html", "Quenvar - Tela do cliente",
                         1000, 700, 520, 400};
  ctx.csp = content_security_policy(kIpcOrigin);
  // The label is part of the script's text, so each window's script has a hash of its own and both
  // must be listed.
  ctx.page_csp = add_script_hashes(ctx.csp, {csp_hash_source(bridge_script("main")),
                                             csp_hash_source(bridge_script("customer"))});
  return ctx;
}

bool window_allows(std::string_view label, std::string_view op) {
  static constexpr std::string_view kMain[] = {
      "emit", "emitTo", "listen", "unlisten", "window.close", "window.destroy",
      "window.minimize", "window.toggleMaximize", "window.startDragging"};
  static constexpr std::string_view kCustomer[] = {"listen", "unlisten", "window.close",
                                                   "window.destroy"};
  if (label == "main") {
    for (std::string_view g : kMain) if (g == op) return true;
  } else if (label == "customer") {
    for (std::string_view g : kCustomer) if (g == op) return true;
  }
  return false;
}

std::string not_allowed_text(std::string_view op) {
  return "Command " + std::string(op) + " not allowed by ACL";
}

bool is_own_uri(std::string_view uri) {
  std::string_view prefix = "pdv://app/";
  return uri.size() >= prefix.size() && uri.substr(0, prefix.size()) == prefix;
}

}  // namespace pdv
