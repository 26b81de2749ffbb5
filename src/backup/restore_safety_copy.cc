/*
 * Moves a database file and its logs under a numbered name in another folder, and thins out the
 * copies gathered there. The number in the name is the only record of a copy's age:
 * set_aside_database writes it through safety_copy_name and prune_safety_copies reads it back
 * through safety_copy_ts. A move cut short can be repeated with the same number, because files
 * already moved are skipped.
 */
#include "backup/restore_safety_copy.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <system_error>
#include <vector>

#include "backup/backup_files.h"
#include "store/fresh_store.h"
#include "util/files.h"

namespace pdv {
namespace {

constexpr std::string_view kSafetyPrefix = "banco-ilegivel-";
constexpr std::string_view kSafetySuffix = ".db";

// Looks at the entry itself and not at a link's target, so a dangling symbolic link counts as
// present.
bool present(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(p, ec));
}

// A rename replaces an existing target and works only within one file system.
Status move_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return Error::Internal(os_error_text(errno));
  return Status::Ok();
}

}  // namespace

std::string safety_copy_name(uint64_t ts) {
  return std::string(kSafetyPrefix) + std::to_string(ts) + std::string(kSafetySuffix);
}

std::optional<uint64_t> safety_copy_ts(std::string_view name) {
  if (!name.starts_with(kSafetyPrefix) || !name.ends_with(kSafetySuffix)) return std::nullopt;
  // The prefix holds no dot, so prefix and suffix cannot overlap and the cuts stay in range. A
  // log's name ends in "-wal", not ".db", and so gives no number.
  std::string_view digits = name.substr(kSafetyPrefix.size());
  digits.remove_suffix(kSafetySuffix.size());
  return decimal_value(digits);
}

Result<std::optional<std::filesystem::path>> set_aside_database(
    const std::filesystem::path& db_file, const std::filesystem::path& folder, uint64_t ts) {
  std::filesystem::path copy = folder / safety_copy_name(ts);
  // The log first: a log left behind would be read into the next file
  // that takes the database's name.
  for (const char* suffix : {"-wal", "-journal"}) {
    std::filesystem::path log = db_file.string() + suffix;
    if (!present(log)) continue;
    Status moved = move_file(log, copy.string() + suffix);
    if (!moved.ok()) return moved.error();
  }
  // SQLite rebuilds this index from the log, so it is deleted and not moved.
  std::error_code ignored;
  std::filesystem::remove(db_file.string() + "-shm", ignored);
  if (present(db_file)) {
    Status moved = move_file(db_file, copy);
    if (!moved.ok()) return moved.error();
  } else if (!present(copy)) {
    // With the database gone but the copy there, an earlier run did the move, and the copy's path
    // is still returned below.
    return std::optional<std::filesystem::path>();
  }
  // A rename changes the entries of both folders, so both are flushed.
  flush_folder(folder);
  flush_folder(db_file.parent_path());
  return std::optional<std::filesystem::path>(copy);
}

void prune_safety_copies(const std::filesystem::path& folder) {
  std::vector<std::pair<uint64_t, std::filesystem::path>> copies;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    std::optional<uint64_t> ts = safety_copy_ts(it->path().filename().string());
    if (ts) copies.emplace_back(*ts, it->path());
  }
  // Newest first, compared as numbers: of 5, 9, 10, 12 the first three kept are 12, 10 and 9, and
  // 5 goes.
  std::sort(copies.begin(), copies.end(), std::greater<>());
  for (size_t i = kKeepSafetyCopies; i < copies.size(); ++i) {
    remove_store_file(copies[i].second);
  }
}

}  // namespace pdv
