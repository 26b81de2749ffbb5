#include "backup/restore_safety_copy.h"

#include <system_error>

#include "store/db_state.h"
#include "util/files.h"

namespace pdv {
namespace {

constexpr char kSafetyPrefix[] = "banco-ilegivel-";
constexpr char kSafetySuffix[] = ".db";

// The first name from "ts" on that no file holds yet.
std::filesystem::path free_name(const std::filesystem::path& folder, uint64_t ts) {
  std::filesystem::path file = folder / safety_copy_name(ts);
  std::error_code ec;
  while (std::filesystem::exists(file, ec) && ts < UINT64_MAX) {
    file = folder / safety_copy_name(++ts);
  }
  return file;
}

Status copy_private(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code ec;
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::none, ec);
  if (!ec) {
    std::filesystem::permissions(
        to, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, ec);
  }
  if (!ec) return Status::Ok();
  std::error_code ignored;
  std::filesystem::remove(to, ignored);
  return Error::Internal(os_error_text(ec.value()));
}

bool holds_pages(const std::filesystem::path& file) {
  std::error_code ec;
  uintmax_t size = std::filesystem::file_size(file, ec);
  return !ec && size > 0;
}

}  // namespace

std::string safety_copy_name(uint64_t ts) {
  return std::string(kSafetyPrefix) + std::to_string(ts) + kSafetySuffix;
}

Result<std::filesystem::path> keep_safety_copy(Db& db, const std::filesystem::path& db_file,
                                               const std::filesystem::path& folder, uint64_t ts) {
  return db.with([&](Connection& conn) -> Result<std::filesystem::path> {
    // Folding the log in changes no row; when it cannot finish, the log
    // travels with the copy instead.
    Status folded = conn.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    (void)folded;
    std::filesystem::path copy = free_name(folder, ts);
    Status copied = copy_private(db_file, copy);
    if (!copied.ok()) return copied.error();
    std::filesystem::path wal = db_file.string() + "-wal";
    if (holds_pages(wal)) {
      Status log = copy_private(wal, copy.string() + "-wal");
      if (!log.ok()) {
        std::error_code ignored;
        std::filesystem::remove(copy, ignored);
        return log.error();
      }
    }
    return copy;
  });
}

}  // namespace pdv
