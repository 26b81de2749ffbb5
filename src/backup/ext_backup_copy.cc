#include "backup/ext_backup_copy.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>

#include "backup/backup_leftovers.h"
#include "backup/backup_retention.h"
#include "backup/backup_sidecar.h"
#include "backup/ext_backup_config.h"
#include "backup/ext_backup_state.h"
#include "backup/ext_backup_status.h"
#include "platform/platform.h"
#include "util/files.h"

namespace pdv {
namespace {

// Copies started from the main thread and from workers may name the same
// file; one at a time keeps two writers off the same ".tmp".
std::mutex copy_mu;

// The sub-folder, made when missing. The configured folder itself must
// already be there: a pen drive's mount point vanishes when it is pulled,
// and re-creating it would put the copy on the computer's own disk.
Status make_subfolder(const std::filesystem::path& folder, const std::filesystem::path& sub) {
  struct stat st {};
  int err = 0;
  if (::stat(folder.c_str(), &st) != 0) {
    err = errno;
  } else if (!S_ISDIR(st.st_mode)) {
    err = ENOTDIR;
  } else if (::mkdir(sub.c_str(), 0700) != 0 && errno != EEXIST) {
    err = errno;
  } else if (::stat(sub.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    err = ENOTDIR;
  }
  if (err == 0) return Status::Ok();
  return Error::Internal("pasta indisponível (" + folder.string() + "): " + os_error_text(err));
}

// Writes "bytes" to "tmp" and flushes it to the device: a rename must
// never give the final name to data still in the cache of a pen drive.
Status write_flushed(const std::filesystem::path& tmp, const std::string& bytes) {
  Status written = write_whole_file(tmp, bytes);
  if (!written.ok()) return written;
  return flush_file(tmp);
}

// The copy is a backup too (it is listed and restored), so its sidecar
// goes with it, after it; one already there is left alone, and one whose
// seal does not cover it is not carried (the listing there reads the file).
void copy_sidecar(const std::filesystem::path& file, const std::filesystem::path& target) {
  std::optional<BackupSidecar> sidecar = read_sidecar(file);
  if (sidecar && sidecar->sealed) (void)write_sidecar(target, *sidecar, false);
}

Status copy_once(const std::filesystem::path& sub, const std::filesystem::path& file) {
  std::filesystem::path target = sub / file.filename();
  std::error_code ec;
  if (std::filesystem::exists(std::filesystem::symlink_status(target, ec))) {
    copy_sidecar(file, target);
    return Status::Ok();
  }
  std::filesystem::path tmp = target;
  tmp += ".tmp";
  Result<std::string> bytes = read_whole_file(file);
  Status written = bytes.ok() ? write_flushed(tmp, bytes.value()) : Status(bytes.error());
  if (!written.ok()) {
    ::unlink(tmp.c_str());
    return Error::Internal("falha ao copiar para " + sub.string() + ": " + written.error().text());
  }
  if (::rename(tmp.c_str(), target.c_str()) != 0) {
    return Error::Internal("falha ao concluir a cópia em " + sub.string() + ": " +
                           os_error_text(errno));
  }
  copy_sidecar(file, target);
  flush_folder(sub);
  return Status::Ok();
}

}  // namespace

Status copy_to_external_folder(const std::filesystem::path& folder,
                               const std::filesystem::path& file, const EpochClock& now_ms) {
  std::filesystem::path sub = folder / kExtBackupSubfolder;
  Status made = make_subfolder(folder, sub);
  if (!made.ok()) return made;
  if (file.filename().empty()) return Error::Invalid("nome de backup inválido");
  {
    std::lock_guard<std::mutex> lock(copy_mu);
    // What an earlier copy cut off (a pen drive pulled mid-copy) goes when
    // the folder is written again; no copy of this process is under way.
    clean_own_leftovers(sub);
    Status copied = copy_once(sub, file);
    if (!copied.ok()) return copied;
  }
  prune_auto_backups(sub, now_ms);
  return Status::Ok();
}

void copy_to_external_if_configured(Platform& app, ExtBackupState& ext,
                                    const std::filesystem::path& file, const EpochClock& now_ms) {
  std::optional<std::filesystem::path> folder = read_external_backup_config(app);
  if (!folder) return;
  Status copied = check_external_drive(app, *folder);
  if (copied.ok()) copied = copy_to_external_folder(*folder, file, now_ms);
  record_ext_backup_result(ext, copied, now_ms);
}

}  // namespace pdv
