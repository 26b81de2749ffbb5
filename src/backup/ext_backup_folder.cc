/*
 * Switches the external backup folder and finds the newest ".json" file of a folder. Switching
 * goes in a fixed order: a test write, the setting, an emptied status, then a first copy. The
 * outcome of that copy goes to the shared status and not to the caller, so a switch whose first
 * copy fails still returns Ok.
 */
#include "backup/ext_backup_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <system_error>
#include <vector>

#include "backup/backup_dates.h"
#include "backup/backup_files.h"
#include "backup/ext_backup_config.h"
#include "backup/ext_backup_copy.h"
#include "backup/ext_backup_status.h"
#include "util/files.h"
#include "util/utf8.h"

namespace pdv {
namespace {

constexpr char kWriteTestName[] = ".pdv-teste-gravacao";

Status try_writing(const std::filesystem::path& folder) {
  // The setting file holds the folder as JSON text, which must be UTF-8.
  if (!valid_utf8(folder.string())) {
    return Error::Invalid("Não foi possível gravar nessa pasta: o nome da pasta não é UTF-8");
  }
  std::filesystem::path probe = folder / kWriteTestName;
  // A real write is the test, since permission bits alone would not show a drive mounted
  // read-only.
  Status written = write_whole_file(probe, "ok");
  if (!written.ok()) {
    return Error::Internal("Não foi possível gravar nessa pasta: " + written.error().text());
  }
  ::unlink(probe.c_str());
  return Status::Ok();
}

}  // namespace

Status set_external_folder(Platform& app, ExtBackupState& ext, const std::filesystem::path& folder,
                           const EpochClock& now_ms) {
  Status writable = try_writing(folder);
  if (!writable.ok()) return writable;
  Status stored = write_external_backup_config(app, folder);
  if (!stored.ok()) return stored;
  // The old outcome belongs to the previous folder. It is emptied before the first copy, or that
  // copy's own result would be wiped.
  clear_ext_backup_status(ext);
  Result<std::filesystem::path> backups = backups_dir(app);
  if (!backups.ok()) return backups.error();
  std::vector<AutoBackupFile> autos = list_auto_backups(backups.value() / kAutoBackupFolder);
  // A file named after the present (the clock stood ahead) is not the newest.
  Result<uint64_t> now = now_ms();
  // When the clock cannot be read the list stays unsplit, and its first entry is copied whatever
  // its name says.
  if (now.ok()) autos = split_at_present(autos, now.value()).present;
  if (!autos.empty()) {
    record_ext_backup_result(ext, copy_to_external_folder(folder, autos.front().path, now_ms),
                             now_ms);
  }
  return Status::Ok();
}

std::optional<NewestJsonFile> newest_json_file(const std::filesystem::path& folder) {
  std::optional<NewestJsonFile> newest;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  // With the error code, a listing that breaks off ends the loop instead of throwing, and the
  // newest file found so far is returned.
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    const std::filesystem::path& path = it->path();
    if (path.extension() != ".json" || !valid_utf8(path.filename().string())) continue;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_mtim.tv_sec < 0) continue;
    // Whole seconds and the nanosecond remainder become milliseconds: 1700000000 s and 250000000
    // ns give 1700000000250.
    int64_t at = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1'000'000;
    if (!newest || at >= newest->at) newest = NewestJsonFile{path, at};
  }
  return newest;
}

}  // namespace pdv
