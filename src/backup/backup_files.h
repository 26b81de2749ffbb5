// The backup folders of the data folder and the names of the files in them.
#ifndef PDV_BACKUP_BACKUP_FILES_H_
#define PDV_BACKUP_BACKUP_FILES_H_

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.h"

namespace pdv {

class Platform;

inline constexpr char kInvalidBackupName[] = "nome de arquivo inválido.";

// The sub-folder of "backups" that holds the automatic backups.
inline constexpr char kAutoBackupFolder[] = "auto";

// One automatic backup found in a folder.
struct AutoBackupFile {
  // The number in its name; it alone orders, dates and prunes the backups.
  uint64_t ts = 0;
  // The full path of the file.
  std::filesystem::path path;
};

// "backups" in the data folder, created with any missing parents. Fails
// with "Não foi possível localizar a pasta de dados: {}" or with the file
// system's text.
Result<std::filesystem::path> backups_dir(Platform& app);

// The beginning of an emergency backup's name: what the page held when the
// store broke under the running program.
inline constexpr char kEmergencyBackupPrefix[] = "emergencia-";

// "auto-{ts}.json", "pdv-backup-{ts}.json" and "emergencia-{ts}.json".
std::string auto_backup_name(uint64_t ts);
std::string manual_backup_name(uint64_t ts);
std::string emergency_backup_name(uint64_t ts);

// The value of "digits", one or more ASCII digits that fit in 64 bits;
// none for anything else (empty, a sign, another character, too large).
std::optional<uint64_t> decimal_value(std::string_view digits);

// The number of an automatic backup's name: exactly "auto-", an optional
// "+", one or more ASCII digits whose value fits in 64 bits, ".json". Any
// other name (other case, no digits, too large, not UTF-8) gives none.
std::optional<uint64_t> auto_backup_ts(std::string_view name);

// The regular files of "folder" named by auto_backup_ts, newest first (ts
// descending, equal values in listing order). A folder that cannot be
// listed, or entries that cannot be read, yield nothing; never fails.
std::vector<AutoBackupFile> list_auto_backups(const std::filesystem::path& folder);

// The names of the regular files of "folder" whose extension is exactly
// "json" and whose names are UTF-8, in descending byte order. Empty when
// the folder cannot be listed.
std::vector<std::string> list_backup_names(const std::filesystem::path& folder);

// True when "name" is not empty and holds no "/", "\", ".." or NUL.
bool backup_name_ok(std::string_view name);

}  // namespace pdv

#endif  // PDV_BACKUP_BACKUP_FILES_H_
