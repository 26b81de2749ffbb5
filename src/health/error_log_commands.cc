/*
 * Connects the front end to the error log in the data folder, one command writing and the other
 * reading; both find the log through error_log_path.
 */
#include "health/error_log_commands.h"

#include <filesystem>
#include <vector>

#include "auth/session.h"
#include "platform/platform.h"
#include "telemetry/error_log.h"

namespace pdv {

Result<Json> log_client_error(Platform& app, const ClientErrorRequest& request) {
  Result<std::filesystem::path> dir = app.data_dir();
  if (!dir.ok()) return Json(nullptr);
  log_error(error_log_path(dir.value()), request.kind, request.message);
  return Json(nullptr);
}

Result<Json> recent_errors(Platform& app, AuthState& auth) {
  // The role is checked before the folder lookup, so a refused caller gets the guard's error.
  Result<SessionUser> user = require_role(auth, {kRoleAdmin, kRoleManager});
  if (!user.ok()) return user.error();
  Result<std::filesystem::path> dir = app.data_dir();
  if (!dir.ok()) return dir.error();
  std::vector<std::string> lines =
      recent_error_lines(error_log_path(dir.value()), kRecentErrorsMax);
  return Json(lines);
}

}  // namespace pdv
