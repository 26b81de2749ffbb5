// update_check and update_install: asking the feed for another version,
// and installing it after a backup of the business data.
//
// Threads: both run on a worker (kAsync); plain data, files and the
// network only.
#ifndef PDV_UPDATE_UPDATE_COMMANDS_H_
#define PDV_UPDATE_UPDATE_COMMANDS_H_

#include <filesystem>
#include <functional>
#include <string>

#include "json/json.h"
#include "update/update_endpoint.h"
#include "update/update_feed.h"
#include "update/update_program.h"
#include "util/epoch_clock.h"
#include "util/result.h"

namespace pdv {

class AuthState;
class Db;
class ExtBackupState;
class Platform;

// The exit code that asks main to start the program again after the shell
// has ended (the new executable stands at the old path by then).
inline constexpr int kUpdateRestartCode = 75;
// Packages larger than this are refused before they are checked.
inline constexpr size_t kMaxUpdatePackageBytes = 512u * 1024 * 1024;
inline constexpr long kUpdateDownloadTimeoutMs = 600000;

struct UpdateCheckRequest {
  // This build's feed address and key.
  UpdateFeedConfig feed = update_feed_config();
  // The running version.
  std::string current;
  // Gets the manifest.
  FeedFetch fetch = [](const std::string& url) { return http_get(url, kUpdateFeedTimeoutMs); };
};

// {available, current, version, notes, endpoint, hasEndpoint}. Without an
// endpoint the answer says hasEndpoint false (not a failure). REQUIRES a
// signed-in operator. Fails with build_updater's texts, or
// "Não foi possível consultar atualizações: {}".
Result<Json> update_check(Platform& app, AuthState& auth, const UpdateCheckRequest& request);

struct UpdateInstallRequest {
  UpdateCheckRequest check;
  // Gets the package; the real one is http_download.
  FeedFetch download = nullptr;
  // The program file to replace; empty: this process's own executable.
  std::filesystem::path executable;
  // The time stamp of the backup's name.
  EpochClock now_ms = system_epoch_ms;
  // Given the backup file; empty: copy_to_external_if_configured.
  std::function<void(const std::filesystem::path&)> copy_external = nullptr;
  // How long the new program's self-check may take.
  int self_check_timeout_ms = kSelfCheckTimeoutMs;
  // Ends this process so the new version starts; empty: asks the platform
  // to exit with kUpdateRestartCode.
  std::function<void()> restart = nullptr;
};

// Writes "backups/pre-update-{current}-{ms}.json" (the stored document with
// the PIN hashes, as a manual backup), downloads this platform's package,
// verifies its signature with the build's key and that the signed version
// and platform are the manifest's, and only then installs it
// (install_watched: a program for this computer that starts and tells that
// version, the previous one kept beside it, its first start watched) and
// restarts. One install at a time: a call while another runs fails with
// "Uma atualização já está sendo instalada. …" and changes nothing.
// REQUIRES role admin. A refused package changes nothing on the program;
// failures after the backup read "Falha ao instalar a atualização: {}".
Result<Json> update_install(Platform& app, Db& db, AuthState& auth, ExtBackupState& ext,
                            const UpdateInstallRequest& request);

}  // namespace pdv

#endif  // PDV_UPDATE_UPDATE_COMMANDS_H_
