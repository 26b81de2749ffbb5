/*
 * Decides which address the update feed is read from and controls changes to it.
 * update_feed_config settles the build's own address and key, and update_endpoint prefers that
 * address over the one in the configuration file. The file is read anew on each lookup, so a saved
 * address counts from the next call. The full address rule is applied to the built-in address and
 * to one being saved; text read back from the file is only trimmed here, and build_updater tests
 * its form and scheme before use.
 */
#include "update/update_endpoint.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "auth/session.h"
#include "json/unicode_text.h"
#include "platform/platform.h"
#include "util/files.h"
#include "util/text_trim.h"

// Set by the build (CMake cache PDV_UPDATE_ENDPOINT / PDV_UPDATE_PUBKEY).
#ifndef PDV_UPDATE_ENDPOINT
#define PDV_UPDATE_ENDPOINT ""
#endif
#ifndef PDV_UPDATE_PUBKEY
#define PDV_UPDATE_PUBKEY ""
#endif

namespace pdv {
namespace {

constexpr char kBuiltinRefused[] =
    "O endereço das atualizações vem embutido neste aplicativo e não pode ser alterado.";
constexpr char kRuleRefused[] = "O endereço deve começar com https:// e não ter espaços.";

std::string built_or_env(const char* built, const char* env_name) {
  // A value from the build returns before the environment is looked at, so a variable cannot
  // override it.
  if (built[0] != '\0') return built;
  const char* env = std::getenv(env_name);
  return env == nullptr ? std::string() : std::string(env);
}

bool starts_with(std::string_view text, std::string_view prefix) {
  // substr stops at the end of the text, so a text shorter than the prefix simply compares
  // unequal.
  return text.substr(0, prefix.size()) == prefix;
}

// A plain-http address only for this computer: the host must end right
// after "localhost" or "127.0.0.1", so "http://localhost.example.com" (a
// remote host over plain http) does not pass.
bool local_http(std::string_view url) {
  for (std::string_view prefix : {"http://localhost", "http://127.0.0.1"}) {
    if (!starts_with(url, prefix)) continue;
    std::string_view rest = url.substr(prefix.size());
    if (rest.empty() || rest[0] == ':' || rest[0] == '/' || rest[0] == '?' || rest[0] == '#') {
      return true;
    }
  }
  return false;
}

// A character that trimming removes is a white-space one.
bool is_space_or_control(char32_t cp) {
  // The control ranges are 0 to 31 and 127 to 159. An ordinary space is 32, so it gets past this
  // test and is caught by the trimming below.
  if (cp < 32 || (cp >= 127 && cp <= 159)) return true;
  return trim_unicode_space(code_points_to_utf8(std::u32string(1, cp))).empty();
}

Result<std::filesystem::path> config_path(Platform& app) {
  Result<std::filesystem::path> data = app.data_dir();
  if (!data.ok()) return data.error();
  return data.value() / kUpdateConfigName;
}

// A missing file, unreadable text, broken JSON, a wrong type and a blank address give the same
// empty result, so callers see "not configured" and not a failure.
std::optional<std::string> file_endpoint(Platform& app) {
  Result<std::filesystem::path> file = config_path(app);
  if (!file.ok()) return std::nullopt;
  Result<std::string> text = read_text_file(file.value());
  if (!text.ok()) return std::nullopt;
  Result<Json> parsed = parse_json(text.value());
  if (!parsed.ok() || !parsed.value().is_object()) return std::nullopt;
  auto it = parsed.value().find("endpoint");
  if (it == parsed.value().end() || !it->is_string()) return std::nullopt;
  std::string endpoint = trim_unicode_space(it->get<std::string>());
  if (endpoint.empty()) return std::nullopt;
  return endpoint;
}

}  // namespace

UpdateFeedConfig update_feed_config() {
  UpdateFeedConfig feed;
  std::string builtin = trim_unicode_space(built_or_env(PDV_UPDATE_ENDPOINT, "PDV_UPDATE_URL"));
  // An address that breaks the rule leaves builtin unset; the configuration file then applies and
  // update_config_set accepts changes.
  if (valid_update_endpoint(builtin)) feed.builtin = builtin;
  feed.public_key = trim_unicode_space(built_or_env(PDV_UPDATE_PUBKEY, "PDV_UPDATE_PUBKEY"));
  return feed;
}

bool update_address_secure(std::string_view url) {
  return starts_with(url, "https://") || local_http(url);
}

bool valid_update_endpoint(std::string_view text) {
  // Blanks around the address are accepted here, so callers must keep the trimmed text and not
  // their input. The size limit counts bytes, not letters.
  std::string url = trim_unicode_space(text);
  if (url.empty() || url.size() > kMaxUpdateEndpointBytes) return false;
  if (!update_address_secure(url)) return false;
  // Goes by code points, because a white-space character outside ASCII takes several bytes that
  // mean nothing one by one.
  for (char32_t cp : utf8_to_code_points(url)) {
    if (is_space_or_control(cp)) return false;
  }
  return true;
}

std::optional<std::string> update_endpoint(Platform& app, const UpdateFeedConfig& feed) {
  if (feed.builtin) return feed.builtin;
  return file_endpoint(app);
}

Result<Json> update_config_get(Platform& app, AuthState& auth, const UpdateFeedConfig& feed) {
  // Managers may read the address, but changing it takes an administrator.
  Result<SessionUser> user = require_role(auth, {kRoleAdmin, kRoleManager});
  if (!user.ok()) return user.error();
  std::optional<std::string> endpoint = update_endpoint(app, feed);
  return endpoint ? Json(*endpoint) : Json(nullptr);
}

Result<Json> update_config_set(Platform& app, AuthState& auth, const UpdateFeedConfig& feed,
                               const std::string& endpoint) {
  Result<SessionUser> user = require_role(auth, {kRoleAdmin});
  if (!user.ok()) return user.error();
  // Tested before the text is looked at, so even a blank text, which would delete the file, is
  // refused.
  if (feed.builtin) return Error::Denied(kBuiltinRefused);
  std::string url = trim_unicode_space(endpoint);
  Result<std::filesystem::path> file = config_path(app);
  if (!file.ok()) return file.error();
  if (url.empty()) {
    // A file that is already gone counts as deleted, so clearing the address twice succeeds.
    if (::unlink(file.value().c_str()) != 0 && errno != ENOENT) {
      return Error::Internal(os_error_text(errno));
    }
    return Json(nullptr);
  }
  if (!valid_update_endpoint(url)) return Error::Invalid(kRuleRefused);
  // The data folder may not exist yet, and the write below needs it.
  Status made = make_private_dirs(file.value().parent_path());
  if (!made.ok()) return made.error();
  Status written = write_file_atomically(file.value(), canonical_text(Json{{"endpoint", url}}));
  if (!written.ok()) return written.error();
  return Json(nullptr);
}

Result<Json> update_endpoint_fixed(const UpdateFeedConfig& feed) {
  return Json(feed.builtin.has_value());
}

}  // namespace pdv
