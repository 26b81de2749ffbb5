/*
 * Answers the two update commands: whether the feed offers a newer release, and its installation.
 * Both check the caller's rights first, then build an Updater from the request and ask the feed
 * through offered_release. An install goes on, under install_running, to write a backup, hand over
 * a copy of it, download and verify the package, replace the program and restart. A failed step
 * returns at once, except for the external copy, so a refused package never reaches
 * install_watched. The request can replace the download, the executable, the clock and the
 * restart.
 */
#include "update/update_commands.h"

#include <mutex>
#include <optional>
#include <string>

#include "auth/session.h"
#include "backup/backup_files.h"
#include "backup/backup_sidecar.h"
#include "backup/backup_text.h"
#include "backup/ext_backup_copy.h"
#include "net/http_download.h"
#include "platform/platform.h"
#include "update/update_replace.h"
#include "update/update_start_watch.h"
#include "util/files.h"

namespace pdv {
namespace {

constexpr char kCheckFailed[] = "Não foi possível consultar atualizações: ";
constexpr char kInstallFailed[] = "Falha ao instalar a atualização: ";
// The new program is in place, but this process could not end itself.
constexpr char kInstalledNoRestart[] =
    "A nova versão foi instalada. Feche e abra o aplicativo para usá-la.";
constexpr char kInstallUnderWay[] =
    "Uma atualização já está sendo instalada. Aguarde: o aplicativo vai reiniciar sozinho.";

// Held for the whole of one install: the dialog can be closed during the
// download and the install asked for again, and two installs over one
// program file would leave it without the previous version to go back to.
std::mutex install_running;

// The six keys are present in each answer, with null for what is missing. No release with an
// endpoint means nothing newer is offered; no release and no endpoint means that no feed is
// configured.
Json check_answer(const std::string& current, const std::optional<UpdateRelease>& release,
                  const std::optional<std::string>& endpoint) {
  Json answer = Json::object();
  answer["available"] = release.has_value();
  answer["current"] = current;
  answer["version"] = release ? Json(release->version) : Json(nullptr);
  answer["notes"] = release && release->notes ? Json(*release->notes) : Json(nullptr);
  answer["endpoint"] = endpoint ? Json(*endpoint) : Json(nullptr);
  answer["hasEndpoint"] = endpoint.has_value();
  return answer;
}

// The release the feed offers, or none.
Result<std::optional<UpdateRelease>> offered_release(const Updater& updater,
                                                     const UpdateCheckRequest& request) {
  Result<std::optional<UpdateRelease>> release = updater.check(request.fetch);
  // The updater's error kind is dropped here: the caller gets an internal error with the original
  // text behind the prefix. Success with an empty optional means that the feed answered but has
  // nothing newer.
  if (!release.ok()) return Error::Internal(kCheckFailed + release.error().text());
  return release;
}

// Written from the store, as every backup is; a store that never held a
// document still gets its (empty) file, and the update goes on.
Result<std::filesystem::path> write_pre_update_backup(Platform& app, Db& db,
                                                      const UpdateInstallRequest& request) {
  Result<std::string> text = stored_backup_text(db);
  if (!text.ok()) return text.error();
  // Keeps the backup file valid JSON when the store has no text.
  if (text.value().empty()) text = std::string("{}");
  Result<uint64_t> now = request.now_ms();
  if (!now.ok()) return now.error();
  Result<std::filesystem::path> backups = backups_dir(app);
  if (!backups.ok()) return backups.error();
  // The time stamp gives a repeated attempt from the same version its own file, for example
  // "pre-update-1.4.0-1700000000000.json".
  std::filesystem::path file = backups.value() / ("pre-update-" + request.check.current + "-" +
                                                  std::to_string(now.value()) + ".json");
  Status written = write_backup_file(file, text.value());
  if (!written.ok()) {
    return Error::Internal("Não foi possível guardar o backup antes de atualizar: " +
                           written.error().text());
  }
  return file;
}

// Downloads the package and checks its signature and what the signature
// vouches for; nothing is written.
Result<std::string> verified_package(const UpdateRelease& release, const UpdatePublicKey& key,
                                     const std::string& current, const FeedFetch& download) {
  // parse_manifest leaves the address empty when the manifest has no entry for this platform. This
  // and the next two refusals come before the download, so they cost no network traffic.
  if (release.url.empty()) {
    return Error::NotFound(std::string("o manifesto não traz pacote para ") + kUpdatePlatform);
  }
  if (release.signature.empty()) {
    return Error::Denied("o pacote não tem assinatura; nada foi instalado.");
  }
  // The package address comes from the manifest and may name another host than the feed, so it has
  // to pass the address rule itself.
  if (!update_address_secure(release.url)) {
    return Error::Denied("o endereço do pacote precisa começar com https:// (http só vale para "
                         "este computador); nada foi instalado.");
  }
  HttpGetAnswer answer = download(release.url);
  if (!answer.answered) return Error::Internal("o pacote não pôde ser baixado");
  if (answer.status < 200 || answer.status > 299) {
    return Error::Internal("o servidor respondeu " + std::to_string(answer.status) +
                           " ao baixar o pacote");
  }
  // The signature is checked over the downloaded bytes, with the key of this build and not one
  // from the manifest.
  Result<std::string> trusted = verify_update_signature(key, answer.body, release.signature);
  if (!trusted.ok()) return trusted.error();
  // The manifest is read without a signature check, so the version it states counts only after it
  // is compared with the signed text.
  Status vouched = check_signed_release(trusted.value(), release.version, current);
  if (!vouched.ok()) return vouched.error();
  // The body can be as large as 512 MB; moving it avoids a second copy in memory.
  return std::move(answer.body);
}

// True when the restart was asked for; false when the platform could not
// end this process (the new program is in place all the same).
Result<bool> install_package(Platform& app, const UpdateRelease& release, const UpdatePublicKey& key,
                             const UpdateInstallRequest& request) {
  // Without a download function in the request, the real one runs with the 512 MB limit and a
  // timeout of 600000 ms, which is ten minutes.
  FeedFetch download = request.download ? request.download : [](const std::string& url) {
    return http_download(url, kMaxUpdatePackageBytes, kUpdateDownloadTimeoutMs);
  };
  Result<std::string> package = verified_package(release, key, request.check.current, download);
  if (!package.ok()) return package.error();
  Result<std::filesystem::path> exe =
      request.executable.empty() ? own_executable() : Result<std::filesystem::path>(request.executable);
  if (!exe.ok()) return exe.error();
  Result<std::filesystem::path> data = app.data_dir();
  if (!data.ok()) return data.error();
  // The first step that touches the program: up to here the package exists only in memory.
  Status installed = install_watched(data.value(), exe.value(), package.value(), release.version,
                                     request.check.current, request.self_check_timeout_ms);
  if (!installed.ok()) return installed.error();
  // A restart function from the request takes the place of the platform's exit, and its return
  // counts as a restart asked for.
  if (request.restart) {
    request.restart();
    return true;
  }
  return app.request_exit(kUpdateRestartCode);
}

}  // namespace

Result<Json> update_check(Platform& app, AuthState& auth, const UpdateCheckRequest& request) {
  // Comes before the endpoint is read or the feed is asked, so a caller without a session causes
  // no network request.
  Result<SessionUser> user = require_session(auth);
  if (!user.ok()) return user.error();
  std::optional<std::string> endpoint = update_endpoint(app, request.feed);
  // build_updater reports a missing endpoint as an error, so this case is answered first, as a
  // success with hasEndpoint false.
  if (!endpoint) return check_answer(request.current, std::nullopt, std::nullopt);
  Result<Updater> updater = build_updater(app, request.feed, request.current);
  if (!updater.ok()) return updater.error();
  Result<std::optional<UpdateRelease>> release = offered_release(updater.value(), request);
  if (!release.ok()) return release.error();
  return check_answer(request.current, release.value(), endpoint);
}

Result<Json> update_install(Platform& app, Db& db, AuthState& auth, ExtBackupState& ext,
                            const UpdateInstallRequest& request) {
  Result<SessionUser> user = require_role(auth, {kRoleAdmin});
  if (!user.ok()) return user.error();
  // try_to_lock makes a second call fail at once instead of waiting and then installing again. The
  // lock is released on each return path, so a failed install can be tried again.
  std::unique_lock<std::mutex> one_at_a_time(install_running, std::try_to_lock);
  if (!one_at_a_time.owns_lock()) return Error::Invalid(kInstallUnderWay);
  Result<Updater> updater = build_updater(app, request.check.feed, request.check.current);
  if (!updater.ok()) return updater.error();
  // The feed is asked afresh, so what gets installed is the release offered now, which may differ
  // from the one an earlier update_check showed.
  Result<std::optional<UpdateRelease>> release = offered_release(updater.value(), request.check);
  if (!release.ok()) return release.error();
  if (!release.value()) return Error::NotFound("Não há versão nova para instalar.");
  // The backup has to exist before the program changes; if it cannot be written, the update stops
  // here and nothing is downloaded.
  Result<std::filesystem::path> backup = write_pre_update_backup(app, db, request);
  if (!backup.ok()) return backup.error();
  // No outcome is read back from either way of copying, so a copy that reports a failure does not
  // stop the update.
  if (request.copy_external) {
    request.copy_external(backup.value());
  } else {
    copy_to_external_if_configured(app, ext, backup.value(), request.now_ms);
  }
  Result<bool> installed = install_package(app, *release.value(), updater.value().key(), request);
  if (!installed.ok()) return Error::Internal(kInstallFailed + installed.error().text());
  // Reported as an error although the new program is in place, so that the operator sees the text
  // asking to reopen the application.
  if (!installed.value()) return Error::Internal(kInstalledNoRestart);
  return Json(nullptr);
}

}  // namespace pdv
