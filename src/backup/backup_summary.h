// What a backup list shows of each file: when it was made, its size and
// how many sales it holds.
#ifndef PDV_BACKUP_BACKUP_SUMMARY_H_
#define PDV_BACKUP_BACKUP_SUMMARY_H_

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "json/json.h"

namespace pdv {

struct BackupSummary {
  // Milliseconds since 1970: the number that ends the file's name ("auto-{}",
  // "pdv-backup-{}", "pre-update-0.2.13-{}"), else the file's change time.
  uint64_t at = 0;
  uint64_t bytes = 0;
  // The length of the root "sales" list; none when the file is no backup.
  std::optional<uint64_t> sales;
};

// The number of elements of the array under the root object's member
// "key" in the JSON text "text", found by one pass over the bytes without
// building a tree. None when the text is not an object holding such an
// array (a damaged or foreign file).
std::optional<uint64_t> root_array_length(std::string_view text, std::string_view key);

// The summary of the backup file "file" whose bytes are "text".
BackupSummary summarize_backup_text(const std::filesystem::path& file, std::string_view text);

// The summary of the backup file "file", read whole; none when it cannot
// be read.
std::optional<BackupSummary> summarize_backup(const std::filesystem::path& file);

// {"name", "at", "bytes", "sales"} for the list the page shows; "sales" is
// null for a file that is no backup.
Json backup_entry_json(const std::string& name, const BackupSummary& summary);

}  // namespace pdv

#endif  // PDV_BACKUP_BACKUP_SUMMARY_H_
