// What a backup list shows of each file: when it was made, its size, how
// many sales it holds and how far its work goes.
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
  // The highest sale number it holds: the sale counter, or a higher number
  // of one of its sales. Sale numbers only grow while the shop works, so
  // they order work when the computer's clock was wrong; none when the
  // file is no backup (or was summarized before this was kept).
  std::optional<uint64_t> last_sale;
};

// What one pass over a backup's text finds: both none for a file that is
// no backup.
struct BackupCounts {
  std::optional<uint64_t> sales;
  std::optional<uint64_t> last_sale;
};

// The sales of the JSON text "text" and the highest sale number it holds
// (its root "counters" member "sale", or the root "sales" list's highest
// "number"), without building a tree.
BackupCounts count_backup(std::string_view text);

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

// {"name", "at", "bytes", "sales", "lastSale"} for the list the page
// shows; "sales" and "lastSale" are null for a file that is no backup.
Json backup_entry_json(const std::string& name, const BackupSummary& summary);

// Whether "a" comes before "b" in work order: the higher sale number
// first, and between equal ones the later date.
bool holds_later_work(const BackupSummary& a, const BackupSummary& b);

}  // namespace pdv

#endif  // PDV_BACKUP_BACKUP_SUMMARY_H_
