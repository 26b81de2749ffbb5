// The temporary files this program's backup writers leave when a write is
// cut off (a kill, a power loss, a pulled pen drive), and their removal.
#ifndef PDV_BACKUP_BACKUP_LEFTOVERS_H_
#define PDV_BACKUP_BACKUP_LEFTOVERS_H_

#include <filesystem>
#include <string_view>

namespace pdv {

// True for a temporary name of this program's own: a backup file's name
// ("auto-", "pdv-backup-", "pre-update-", "pre-sqlite-migration-" or
// "banco-ilegivel-", then a digit, then anything) followed by ".tmp".
// Other programs' ".tmp" files (a cloud client's, an editor's) are not.
bool own_backup_leftover(std::string_view name);

// Deletes the own leftovers of "folder" (not of its sub-folders); other
// files stay. Never fails.
void clean_own_leftovers(const std::filesystem::path& folder);

// At start-up: the own leftovers of "backups" and its "auto" folder.
void clean_backup_leftovers(const std::filesystem::path& backups);

}  // namespace pdv

#endif  // PDV_BACKUP_BACKUP_LEFTOVERS_H_
