// Where the update feed lives: the address built into this program, or the
// one the administrator keeps in "update-config.json"; and the commands
// that read and change it.
#ifndef PDV_UPDATE_UPDATE_ENDPOINT_H_
#define PDV_UPDATE_UPDATE_ENDPOINT_H_

#include <optional>
#include <string>
#include <string_view>

#include "json/json.h"
#include "util/result.h"

namespace pdv {

class AuthState;
class Platform;

inline constexpr char kUpdateConfigName[] = "update-config.json";
inline constexpr size_t kMaxUpdateEndpointBytes = 500;

// What this build trusts for updates.
struct UpdateFeedConfig {
  // The built-in feed address when it counts (it passes the address rule).
  std::optional<std::string> builtin;
  // The update public key: base64 of a two-line minisign key file.
  std::string public_key;
};

// This build's feed address and key. A value the build left empty may be
// given by PDV_UPDATE_URL / PDV_UPDATE_PUBKEY (staging and tests); a value
// built in is never replaced from the environment.
UpdateFeedConfig update_feed_config();

// The address rule: after trimming, at most 500 bytes, beginning with
// "https://", or with "http://localhost" or "http://127.0.0.1" where the
// host ends (port, path or nothing follows), and without any white-space
// or control character.
bool valid_update_endpoint(std::string_view text);

// Whether "url" may be fetched for updates: https, or plain http only to
// this computer ("http://localhost" or "http://127.0.0.1" where the host
// ends). Holds for the feed, whatever gave its address, and for packages.
bool update_address_secure(std::string_view url);

// The effective endpoint: the built-in address, else the trimmed, non-blank
// "endpoint" text of "update-config.json", else none. Never fails.
std::optional<std::string> update_endpoint(Platform& app, const UpdateFeedConfig& feed);

// The effective endpoint as a JSON text, or null. REQUIRES role admin or
// gerente.
Result<Json> update_config_get(Platform& app, AuthState& auth, const UpdateFeedConfig& feed);

// Saves "endpoint" (trimmed) to "update-config.json"; a blank text deletes
// the file. REQUIRES role admin. Refused for every value when an address is
// built in; an address that breaks the rule is refused with
// "O endereço deve começar com https:// e não ter espaços.".
Result<Json> update_config_set(Platform& app, AuthState& auth, const UpdateFeedConfig& feed,
                               const std::string& endpoint);

// Whether a built-in address counts.
Result<Json> update_endpoint_fixed(const UpdateFeedConfig& feed);

}  // namespace pdv

#endif  // PDV_UPDATE_UPDATE_ENDPOINT_H_
