/*
 * Keeps the external backup folder as a small JSON setting in the data folder, and tells whether
 * that folder still sits on the file system it was chosen on. Writing stores the path together
 * with the device number that stat gives at that moment; the drive check later compares that
 * number with a fresh stat. Reading turns a failure at any step into "no folder", so its callers
 * get a path or nothing. No setting is cached: each call locates the file anew.
 */
#include "backup/ext_backup_config.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "json/json.h"
#include "platform/platform.h"
#include "util/files.h"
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
  Json setting = {{"path", folder.string()}};
  struct stat st {};
  // A folder that stat cannot examine is stored without "device", and check_external_drive then
  // lets it through unchecked.
  if (::stat(folder.c_str(), &st) == 0) setting["device"] = static_cast<uint64_t>(st.st_dev);
  // Replaced through a rename: a torn setting file would read as "no
  // folder" and silently stop the copies.
  return write_file_atomically(file.value(), canonical_text(setting));
}

Status check_external_drive(Platform& app, const std::filesystem::path& folder) {
  Result<std::filesystem::path> file = external_backup_config_path(app);
  // Refusal needs a proven mismatch: an unreadable setting, a missing "device" or a folder that
  // stat cannot reach all give Ok.
  if (!file.ok()) return Status::Ok();
  Result<std::string> text = read_text_file(file.value());
  Result<Json> parsed = text.ok() ? parse_json(text.value()) : Result<Json>(text.error());
  if (!parsed.ok() || !parsed.value().is_object()) return Status::Ok();
  auto device = parsed.value().find("device");
  if (device == parsed.value().end() || !device->is_number_unsigned()) return Status::Ok();
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return Status::Ok();
  if (static_cast<uint64_t>(st.st_dev) == device->get<uint64_t>()) return Status::Ok();
  Result<std::filesystem::path> data = app.data_dir();
  struct stat own {};
  // This only picks the wording. Say the setting holds device 2065 and the folder is now on 2049:
  // a data folder also on 2049 gives "no disco deste computador", one on any other device, or one
  // that cannot be examined, gives "em outro disco".
  bool internal = data.ok() && ::stat(data.value().c_str(), &own) == 0 && own.st_dev == st.st_dev;
  return Error::Internal("pasta indisponível (" + folder.string() +
                         "): a unidade escolhida não está lá (" +
                         (internal ? "a pasta está no disco deste computador"
                                   : "a pasta está em outro disco") +
                         "); ligue a unidade ou escolha a pasta de novo.");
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
