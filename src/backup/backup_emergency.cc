/*
 * Saves the page's document to a file once the store is damaged. All refusals come first: session,
 * store state, document shape. Then the text is built, written to the data folder, read back and
 * compared, and only a file that matches is copied to the external folder and reported.
 */
#include "backup/backup_emergency.h"

#include <filesystem>

#include "auth/session.h"
#include "backup/backup_files.h"
#include "backup/backup_write.h"
#include "backup/ext_backup_copy.h"
#include "backup/restore_first_run.h"
#include "json/canonical_json.h"
#include "store/db_state.h"
#include "store/document.h"
#include "util/files.h"

namespace pdv {
namespace {

// The backup form without the store's help: no operator carries a PIN or a
// hash, since only hashes this host keeps may reach a backup.
Result<std::string> without_pins(const std::string& json) {
  Result<Json> doc = parse_json(json);
  if (!doc.ok()) return doc.error();
  auto users = doc.value().find("users");
  if (users != doc.value().end() && users->is_array()) {
    // A PIN that came with the page's document is dropped here, so the file holds neither it nor a
    // hash the page supplied.
    for (Json& record : *users) {
      if (!record.is_object()) continue;
      record.erase("pin");
      record.erase("pinHash");
    }
  }
  return canonical_text(doc.value());
}

// Tries the store first, since a damaged one may still give its PIN hashes. Any failure there
// falls back to without_pins, so the backup is lost only if the document does not parse.
Result<std::string> emergency_text(Db& db, const std::string& json) {
  Result<std::string> text =
      db.with([&json](Connection& conn) { return export_document_with_pins(conn, json); });
  if (text.ok()) return text;
  return without_pins(json);
}

}  // namespace

Result<Json> write_emergency_backup(Platform& app, Db& db, AuthState& auth, ExtBackupState& ext,
                                    const EmergencyBackupRequest& request) {
  Result<SessionUser> user = require_session(auth);
  if (!user.ok()) return user.error();
  if (store_reach(db) != StoreReach::kDamaged) return Error::Denied(kEmergencyOnlyDamaged);
  Result<CanonicalDocument> doc = canonicalize_document(request.json);
  // The canonical form serves only for this shape test; the text written is built from
  // request.json.
  if (!doc.ok() || !has_backup_shape(doc.value())) return Error::Invalid(kNotABackup);
  Result<std::string> text = emergency_text(db, request.json);
  if (!text.ok()) return text.error();
  Result<std::filesystem::path> backups = backups_dir(app);
  if (!backups.ok()) return backups.error();
  Result<uint64_t> now = request.now_ms();
  if (!now.ok()) return now.error();
  std::string name = emergency_backup_name(now.value());
  std::filesystem::path file = backups.value() / name;
  Status written = write_data_folder_backup(file, text.value());
  if (!written.ok()) return written.error();
  // The only copy of the work since the damage: it must read back whole.
  Result<std::string> back = read_text_file(file);
  if (!back.ok()) return backup_write_failure(backups.value(), back.error());
  if (back.value() != text.value()) {
    return backup_write_failure(backups.value(),
                                Error::Internal("o arquivo gravado não confere com o original"));
  }
  // The result is not looked at: by now the local file is verified, and a failing external folder
  // must not turn that into an error.
  copy_to_external_if_configured(app, ext, file, request.now_ms);
  return Json{{"name", name}, {"path", file.string()}};
}

}  // namespace pdv
