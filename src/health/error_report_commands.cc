/*
 * Keeps the choice about error reports as a marker file in the data folder: its absence means on,
 * so nothing has to be written for the default.
 */
#include "health/error_report_commands.h"

#include <unistd.h>

#include <cerrno>

#include "auth/session.h"
#include "platform/platform.h"
#include "telemetry/error_report_queue.h"
#include "util/files.h"

namespace pdv {

Result<Json> error_report_get(Platform& app) {
  Result<std::filesystem::path> data = app.data_dir();
  // The short circuit keeps value() from being reached after a failed lookup.
  return Json(!data.ok() || error_reports_enabled(data.value()));
}

Result<Json> error_report_set(Platform& app, AuthState& auth, bool on) {
  Result<SessionUser> admin = require_role(auth, {kRoleAdmin});
  if (!admin.ok()) return admin.error();
  Result<std::filesystem::path> data = app.data_dir();
  if (!data.ok()) return data.error();
  std::filesystem::path marker = telemetry_off_path(data.value());
  if (on) {
    // A marker already gone is success, so switching on twice works.
    if (::unlink(marker.c_str()) != 0 && errno != ENOENT) {
      return Error::Internal(os_error_text(errno));
    }
    return Json(nullptr);
  }
  Status made = make_private_dirs(data.value());
  if (!made.ok()) return made.error();
  // A failed write returns before the queue is touched.
  Status written = write_file_atomically(marker, "1");
  if (!written.ok()) return written.error();
  ::unlink(error_queue_path(data.value()).c_str());
  return Json(nullptr);
}

}  // namespace pdv
