#include "backup/ext_backup_config.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "util/files.h"
#include "util/json.h"
#include "util/platform.h"
#include "util/text_trim.h"

namespace pdv {

Result<std::filesystem::path> external_backup_config_path(Platform& app) {
  Result<std::filesystem::path> data = app.data_dir();
  if (!data.ok()) {
    return Error::Internal("Não foi possível localizar a pasta de dados: " + data.error().text());
  }
  return data.value() / kExtBackupConfigName;
}

std::optional<std::filesystem::path> read_external_backup_config(Platform& app) {
  Result<std::filesystem::path> file = external_backup_config_path(app);
  if (!file.ok()) return std::nullopt;
  Result<std::string> text = read_text_file(file.value());
  if (!text.ok()) return std::nullopt;
  Result<Json> parsed = parse_json(text.value());
  if (!parsed.ok() || !parsed.value().is_object()) return std::nullopt;
  auto path = parsed.value().find("path");
  if (path == parsed.value().end() || !path->is_string()) return std::nullopt;
  std::string folder = trim_unicode_space(path->get<std::string>());
  if (folder.empty()) return std::nullopt;
  return std::filesystem::path(folder);
}

Status write_external_backup_config(Platform& app, const std::filesystem::path& folder) {
  Result<std::filesystem::path> file = external_backup_config_path(app);
  if (!file.ok()) return file.error();
  Status made = make_private_dirs(file.value().parent_path());
  if (!made.ok()) return made.error();
  // Replaced through a rename: a torn setting file would read as "no
  // folder" and silently stop the copies.
  return write_file_atomically(file.value(), canonical_text(Json{{"path", folder.string()}}));
}

Status remove_external_backup_config(Platform& app) {
  Result<std::filesystem::path> file = external_backup_config_path(app);
  if (!file.ok()) return file.error();
  if (::unlink(file.value().c_str()) != 0 && errno != ENOENT) {
    return Error::Internal(os_error_text(errno));
  }
  return Status::Ok();
}

}  // namespace pdv
