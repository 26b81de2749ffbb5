/*
 * Runs a chain of checks on the newest external copy: role, setting, folder, drive, file, then
 * content. The first check that fails ends the chain with its own message. The text is read once,
 * and the checksum, the parse and the reported size all work on that same string, so the figures
 * describe the content that was checked.
 */
#include "backup/ext_backup_verify.h"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "auth/session.h"
#include "backup/backup_sidecar.h"
#include "backup/ext_backup_config.h"
#include "backup/ext_backup_copy.h"
#include "backup/ext_backup_folder.h"
#include "util/files.h"

namespace pdv {
namespace {

size_t array_size(const Json& doc, const char* key) {
  auto it = doc.find(key);
  // A missing key and one that is not an array both count as 0, so is_array_member must tell them
  // from an empty list where that matters.
  return it != doc.end() && it->is_array() ? it->size() : 0;
}

bool is_array_member(const Json& doc, const char* key) {
  auto it = doc.find(key);
  return it != doc.end() && it->is_array();
}

}  // namespace

Result<Json> external_backup_verify(Platform& app, AuthState& auth) {
  Result<SessionUser> user = require_role(auth, {kRoleAdmin, kRoleManager});
  if (!user.ok()) return user.error();
  std::optional<std::filesystem::path> folder = read_external_backup_config(app);
  if (!folder) return Error::NotFound("A cópia externa não está configurada.");
  std::error_code ec;
  if (!std::filesystem::is_directory(*folder, ec)) {
    return Error::NotFound(
        "A pasta da cópia não está disponível agora (pendrive desligado ou serviço de nuvem "
        "fechado).");
  }
  // Needed even though the folder exists: an empty mount point left on another file system passes
  // the directory test and is caught here.
  Status drive = check_external_drive(app, *folder);
  if (!drive.ok()) return Error::NotFound(drive.error().text());
  std::optional<NewestJsonFile> newest = newest_json_file(*folder / kExtBackupSubfolder);
  if (!newest) {
    return Error::NotFound("Ainda não há cópia nessa pasta. Use \"Copiar agora\".");
  }
  Result<std::string> text = read_text_file(newest->path);
  if (!text.ok()) return Error::Internal("Não consegui ler a cópia: " + text.error().text());
  // Comes before the parse, so a copy that fails its checksum is reported as damaged even when it
  // no longer opens as JSON.
  Result<BackupCheck> checked =
      check_backup_text(newest->path, text.value(), newest->path.filename().string());
  if (!checked.ok()) {
    return Error::Invalid(checked.error().text() + " Não use esta cópia para restaurar.");
  }
  Result<Json> doc = parse_json(text.value());
  if (!doc.ok()) {
    return Error::Invalid("O arquivo da cópia está corrompido: não abre como backup.");
  }
  // An empty "products" or "sales" list passes, as in the backup of a new shop; only a missing or
  // wrongly typed one is refused.
  if (!doc.value().is_object() || !is_array_member(doc.value(), "products") ||
      !is_array_member(doc.value(), "sales")) {
    return Error::Invalid("O arquivo não parece um backup do Quenvar (faltam produtos e vendas).");
  }
  // A false "checksum" is not a failed check, since that has already returned above; it means that
  // nothing vouched for the content.
  return Json{{"checksum", checked.value() == BackupCheck::kMatches},
              {"file", newest->path.filename().string()},
              {"at", newest->at},
              {"bytes", text.value().size()},
              {"products", array_size(doc.value(), "products")},
              {"sales", array_size(doc.value(), "sales")},
              {"clients", array_size(doc.value(), "clients")},
              {"users", array_size(doc.value(), "users")}};
}

}  // namespace pdv
