#include "lib/setup.h"

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "lib/app_identity.h"
#include "store/database.h"
#include "store/db_state.h"
#include "telemetry/error_log.h"
#include "telemetry/panic_hook.h"
#include "util/files.h"
#include "util/platform.h"

namespace pdv {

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
  Result<std::unique_ptr<Connection>> conn = open_database(db_path);
  if (!conn.ok()) {
    return Error::Internal("Não foi possível abrir o banco (" + db_path.string() +
                           "): " + conn.error().text());
  }
  std::filesystem::path backups = dir.value() / "backups";
  Status prepared = prepare_database(*conn.value(), backups);
  if (!prepared.ok()) {
    // The connection closes here; Db stays empty.
    return Error::Internal("Não foi possível preparar o banco (" + db_path.string() +
                           "): " + prepared.error().text());
  }
  db.put(std::move(conn).value());
  return Status::Ok();
}

void setup(Platform& app, Db& db) {
  Status done = run_setup(app, db);
  if (done.ok()) return;
  std::string message = done.error().text();
  std::thread([&app, message] { show_startup_error(app, message); }).detach();
}

std::string startup_error_text(const std::string& message) {
  return message +
         "\n\nSeus dados não foram alterados. Feche outros programas que possam estar usando o "
         "arquivo e abra o PDV novamente.";
}

void show_startup_error(Platform& app, const std::string& message) {
  app.show_error_box(std::string(kProductName) + " — erro ao iniciar",
                     startup_error_text(message));
  if (!app.request_exit(1)) std::_Exit(1);
}

}  // namespace pdv
