/*
 * Sweeps half-written backup files out of the backups folder and its automatic sub-folder. A test
 * on the name alone picks the files, and file system errors end in discarded error codes, so a
 * folder that cannot be opened adds nothing to delete.
 */
#include "backup/backup_leftovers.h"

#include <system_error>
#include <vector>

#include "backup/backup_files.h"

namespace pdv {
namespace {

constexpr std::string_view kTmpSuffix = ".tmp";
constexpr std::string_view kOwnPrefixes[] = {"auto-", "pdv-backup-", "pre-update-",
                                             "pre-sqlite-migration-", "banco-ilegivel-",
                                             "emergencia-"};

}  // namespace

bool own_backup_leftover(std::string_view name) {
  if (!name.ends_with(kTmpSuffix)) return false;
  for (std::string_view prefix : kOwnPrefixes) {
    // The strict ">" leaves at least one character between prefix and suffix: "auto-.tmp" has 9
    // characters, exactly 5 + 4, and is refused.
    if (name.size() > prefix.size() + kTmpSuffix.size() && name.starts_with(prefix)) {
      char next = name[prefix.size()];
      return next >= '0' && next <= '9';
    }
  }
  return false;
}

void clean_own_leftovers(const std::filesystem::path& folder) {
  // Paths are gathered first and removed after the walk, because it is unspecified whether a
  // directory iterator notices files deleted under it.
  std::vector<std::filesystem::path> leftovers;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    std::error_code type_ec;
    if (!it->is_regular_file(type_ec) || type_ec) continue;
    if (own_backup_leftover(it->path().filename().string())) leftovers.push_back(it->path());
  }
  for (const std::filesystem::path& path : leftovers) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
}

void clean_backup_leftovers(const std::filesystem::path& backups) {
  clean_own_leftovers(backups);
  clean_own_leftovers(backups / kAutoBackupFolder);
}

}  // namespace pdv
