#include "lib/setup.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>

#include "backup/backup_files.h"
#include "backup/restore_recover.h"
#include "lib/app_identity.h"
#include "store/database.h"
#include "store/db_checks.h"
#include "store/db_state.h"
#include "telemetry/error_log.h"
#include "telemetry/panic_hook.h"
#include "util/files.h"
#include "util/platform.h"

namespace pdv {
namespace {

// A database file that already holds something: a new or zero-byte file is
// an empty store, not a damaged one.
bool holds_data(const std::filesystem::path& file) {
  std::error_code ec;
  uintmax_t size = std::filesystem::file_size(file, ec);
  return !ec && size > 0;
}

std::string damage_text(const std::filesystem::path& db_path, const Error& error) {
  return "O arquivo do banco de dados está danificado (" + db_path.string() +
         "): " + error.text();
}

// The failure of a step on "conn": a lock held by another program is kind
// kDenied, so the message box can advise closing it.
Error step_failure(const Connection& conn, std::string text) {
  if (conn.last_error_is_lock()) return Error::Denied(std::move(text));
  return Error::Internal(std::move(text));
}

}  // namespace

Status run_setup(Platform& app, Db& db) {
  Result<std::filesystem::path> first = app.data_dir();
  if (first.ok()) install_panic_hook(error_log_path(first.value()));

  Result<std::filesystem::path> dir = app.data_dir();
  if (!dir.ok()) {
    return Error::Internal("Não foi possível localizar a pasta de dados: " + dir.error().text());
  }
  Status made = make_private_dirs(dir.value());
  if (!made.ok()) {
    return Error::Internal("Não foi possível criar a pasta de dados (" + dir.value().string() +
                           "): " + made.error().text());
  }
  std::filesystem::path db_path = dir.value() / kDatabaseFileName;
  std::filesystem::path backups = dir.value() / "backups";
  finish_interrupted_recovery(dir.value(), backups);
  clean_backup_leftovers(backups);
  bool existing = holds_data(db_path);
  Result<std::unique_ptr<Connection>> conn = open_database(db_path);
  if (!conn.ok()) {
    return Error::Internal("Não foi possível abrir o banco (" + db_path.string() +
                           "): " + conn.error().text());
  }
  // A damaged file is not written to: no journal mode, no schema, no
  // version step. The page shows the load-failure screen, whose recovery
  // builds a new file and keeps this one aside.
  if (existing) {
    Status sound = check_sound(*conn.value());
    if (!sound.ok() && !conn.value()->last_error_is_lock()) {
      db.mark_damaged(damage_text(db_path, sound.error()));
      return Status::Ok();
    }
    if (!sound.ok()) {
      return step_failure(*conn.value(), "Não foi possível preparar o banco (" +
                                             db_path.string() + "): " + sound.error().text());
    }
  }
  std::filesystem::path log = error_log_path(dir.value());
  Status prepared = prepare_database(*conn.value(), backups,
                                     [&log](const std::string& note) { log_error(log, "migracao", note); });
  if (!prepared.ok()) {
    if (conn.value()->last_error_is_damage()) {
      db.mark_damaged(damage_text(db_path, prepared.error()));
      return Status::Ok();
    }
    // The connection closes here; Db stays empty.
    return step_failure(*conn.value(), "Não foi possível preparar o banco (" + db_path.string() +
                                           "): " + prepared.error().text());
  }
  db.put(std::move(conn).value());
  return Status::Ok();
}

void setup(Platform& app, Db& db) {
  Status done = run_setup(app, db);
  if (done.ok()) return;
  std::string message = done.error().text();
  bool lock = done.error().is_denied();
  std::thread([&app, message, lock] { show_startup_error(app, message, lock); }).detach();
}

std::string startup_error_text(const std::string& message, bool lock) {
  std::string text = message + "\n\nSeus dados não foram alterados.";
  if (lock) {
    text += " Feche outros programas que possam estar usando o arquivo e abra o PDV novamente.";
  }
  return text;
}

void show_startup_error(Platform& app, const std::string& message, bool lock) {
  app.show_error_box(std::string(kProductName) + " — erro ao iniciar",
                     startup_error_text(message, lock));
  if (!app.request_exit(1)) std::_Exit(1);
}

}  // namespace pdv
