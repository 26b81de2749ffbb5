// The program's self-updater: made for one feed address, a public key and
// the running version; reads the release manifest and tells which release
// it offers for this platform.
#ifndef PDV_UPDATE_UPDATE_FEED_H_
#define PDV_UPDATE_UPDATE_FEED_H_

#include <functional>
#include <optional>
#include <string>

#include "net/http_get.h"
#include "update/update_signature.h"
#include "util/result.h"

namespace pdv {

struct UpdateFeedConfig;
class Platform;

// The manifest's entry for this build.
inline constexpr char kUpdatePlatform[] = "linux-x86_64";
inline constexpr long kUpdateFeedTimeoutMs = 30000;
inline constexpr char kInsecureFeedText[] =
    "O endereço de atualizações precisa começar com https:// (http só vale para este computador).";

// Gets one address; the real one is http_get.
using FeedFetch = std::function<HttpGetAnswer(const std::string& url)>;

struct UpdateRelease {
  std::string version;
  std::optional<std::string> notes;
  // This platform's package and the base64 of its signature file; empty
  // when the manifest has no entry for it.
  std::string url;
  std::string signature;
};

// Semantic version parts; two versions are the same release only when
// every part, pre-release and build metadata included, is equal.
struct SemVer {
  std::string major, minor, patch, pre, build;
  bool operator==(const SemVer&) const = default;
};
std::optional<SemVer> parse_semver(const std::string& text);

// True when "offered" comes after "running" in semantic-version order
// (build metadata does not count); false when either does not parse.
bool version_is_newer(const std::string& offered, const std::string& running);

class Updater {
 public:
  Updater(std::string endpoint, UpdatePublicKey key, std::string current)
      : endpoint_(std::move(endpoint)), key_(key), current_(std::move(current)) {}

  // Reads the manifest and answers the release it offers when its version
  // is newer than the running one, or none: an older or equal version is
  // never offered. Fails with the reason the manifest could not be read.
  Result<std::optional<UpdateRelease>> check(const FeedFetch& fetch) const;

  const std::string& endpoint() const { return endpoint_; }
  const UpdatePublicKey& key() const { return key_; }

 private:
  std::string endpoint_;
  UpdatePublicKey key_;
  std::string current_;
};

// The updater of the effective endpoint. Fails with
// "O endereço de atualizações ainda não foi configurado." without one,
// "Endereço de atualizações inválido." when it is not an address,
// kInsecureFeedText when it is plain http to another computer, and
// "A chave pública de atualização deste aplicativo ainda não foi
// configurada." when the build's key is missing or broken.
Result<Updater> build_updater(Platform& app, const UpdateFeedConfig& feed,
                              const std::string& current);

}  // namespace pdv

#endif  // PDV_UPDATE_UPDATE_FEED_H_
