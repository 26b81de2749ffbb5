#include "lib/setup.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "auth/auth_state.h"
#include "auth/document_commands.h"
#include "backup/backup_leftovers.h"
#include "backup/restore_recover.h"
#include "lib/app_identity.h"
#include "platform/platform.h"
#include "print/printer_commands.h"
#include "store/database.h"
#include "store/db_checks.h"
#include "store/db_state.h"
#include "store/index_repair.h"
#include "telemetry/error_log.h"
#include "telemetry/panic_hook.h"
#include "util/error_text.h"
#include "util/files.h"

namespace pdv {
namespace {

// A database file that already holds something: a new or zero-byte file is
// an empty store, not a damaged one.
bool holds_data(const std::filesystem::path& file) {
  std::error_code ec;
  uintmax_t size = std::filesystem::file_size(file, ec);
  return !ec && size > 0;
}

// One sentence for the owner; what SQLite found goes to the error log.
std::string damage_text(const std::filesystem::path& db_path) {
  return "O arquivo do banco de dados está danificado (" + db_path.string() +
         "); os detalhes estão no registro de erros.";
}

void mark_damaged(Db& db, const std::filesystem::path& db_path, const std::string& details) {
  log_error(error_log_path(db_path.parent_path()), "banco",
            "Banco danificado ao iniciar (" + db_path.string() + "): " + details);
  db.mark_damaged(damage_text(db_path));
}

constexpr char kWriteAdvice[] =
    "Libere a gravação (ou peça isso a quem cuida do computador) e abra o PDV novamente.";

std::string not_writable(const std::string& what, const std::string& why) {
  return what + " não permite gravação (" + why + "). " + kWriteAdvice;
}

// The data folder, then the database's files that exist, each named when
// the program may not write to it: such a store is sound, only out of
// reach, and is neither opened nor offered for replacement.
Status require_writable_folder(const std::filesystem::path& dir,
                               const std::filesystem::path& db_path) {
  int err = ::access(dir.c_str(), W_OK) == 0 ? 0 : errno;
  if (err != 0 && err != ENOENT) {
    return Error::Internal(not_writable("A pasta de dados " + dir.string(), os_error_text(err)));
  }
  for (const char* suffix : {"", "-wal", "-shm"}) {
    std::filesystem::path file = db_path.string() + suffix;
    err = ::access(file.c_str(), W_OK) == 0 ? 0 : errno;
    if (err == 0 || err == ENOENT) continue;
    return Error::Internal(not_writable("O arquivo " + file.string(), os_error_text(err)));
  }
  return Status::Ok();
}

// The failure of a step on "conn": a lock held by another program is kind
// kDenied, so the message box can advise closing it; a folder SQLite may
// not write in (no right to create the journal beside the file) is named.
Error step_failure(const Connection& conn, const std::filesystem::path& db_path,
                   const Error& error) {
  std::string text =
      "Não foi possível preparar o banco (" + db_path.string() + "): " + error.text();
  if (conn.last_error_is_lock()) return Error::Denied(std::move(text));
  if (conn.last_error_is_read_only()) {
    return Error::Internal(
        not_writable("A pasta de dados " + db_path.parent_path().string(), error.text()));
  }
  return Error::Internal(std::move(text));
}

// For a file that already held data: true when SQLite's quick check finds
// it damaged beyond its indexes, which are rebuilt in place ("db" is then
// marked so, the findings logged); the failure
// when the check cannot run for another reason.
Result<bool> found_damaged(Connection& conn, Db& db, const std::filesystem::path& db_path) {
  Result<std::string> found = quick_check(conn);
  if (found.ok() && found.value() == "ok") return false;
  if (found.ok() || conn.last_error_is_damage()) {
    // Damage in the indexes alone is built again from the tables.
    if (repair_index_damage(conn).ok()) return false;
    mark_damaged(db, db_path, found.ok() ? found.value() : found.error().text());
    return true;
  }
  return step_failure(conn, db_path, found.error());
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
  Status writable = require_writable_folder(dir.value(), db_path);
  if (!writable.ok()) return writable;
  // Also when the database is damaged: a job left by the last run must
  // not print on its own.
  keep_print_cancellations(app.spooler(), dir.value());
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
  // builds a new file and keeps this one aside. Only damage in the indexes,
  // which the tables' rows rebuild, is repaired in place.
  if (existing) {
    Result<bool> damaged = found_damaged(*conn.value(), db, db_path);
    if (!damaged.ok()) return damaged.error();
    if (damaged.value()) return Status::Ok();
  }
  std::filesystem::path log = error_log_path(dir.value());
  Status prepared = prepare_database(*conn.value(), backups, [&log](const std::string& note) {
    log_error(log, "migracao", note);
  });
  if (!prepared.ok()) {
    if (conn.value()->last_error_is_damage()) {
      mark_damaged(db, db_path, prepared.error().text());
      return Status::Ok();
    }
    // The connection closes here; Db stays empty.
    return step_failure(*conn.value(), db_path, prepared.error());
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

void store_held_at_exit(Platform& app, Db& db, AuthState& auth) {
  // With nothing held, this touches no store.
  Result<size_t> left = store_held_changes(db, auth);
  if (left.ok() && left.value() == 0) return;
  size_t held = 0;
  if (left.ok()) {
    held = left.value();
  } else {
    std::lock_guard<std::mutex> lock(auth.held_mu);
    held = auth.held.size();
  }
  std::string text = "Ao fechar, " + std::to_string(held) +
                     (held == 1 ? " conjunto de alterações de uma tela bloqueada não foi gravado"
                                : " conjuntos de alterações de uma tela bloqueada não foram gravados");
  if (!left.ok()) text += ": " + left.error().text();
  // A full disk may refuse the error log too: the line goes to stderr as well.
  std::fprintf(stderr, "pdv-tarvo: %s\n", text.c_str());
  Result<std::filesystem::path> dir = app.data_dir();
  if (dir.ok()) log_error(error_log_path(dir.value()), "banco", text);
}

}  // namespace pdv
