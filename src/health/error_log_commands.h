// The error-log commands: the front end's own failures in, the newest
// lines out for the diagnostics screen.
#ifndef PDV_HEALTH_ERROR_LOG_COMMANDS_H_
#define PDV_HEALTH_ERROR_LOG_COMMANDS_H_

#include <string>

#include "json/json.h"
#include "util/result.h"

namespace pdv {

class AuthState;
class Platform;

// How many lines recent_errors answers at most.
inline constexpr size_t kRecentErrorsMax = 30;

struct ClientErrorRequest {
  std::string kind;     // free text of the caller ("js", "promise", "save"...)
  std::string message;  // the failure's text; cut when written
};

// Appends one line to the error log of the data folder and offers the
// error to the report queue. Always null: with no data folder it writes
// nothing, and no failure of the log reaches the caller. Needs no session.
Result<Json> log_client_error(Platform& app, const ClientErrorRequest& request);

// The newest lines of the current error log (not of its rotated copy),
// newest first, at most kRecentErrorsMax; an empty list when the log is
// missing or unreadable. Administrator or manager only; fails with the
// guard's text, or with the data folder lookup's.
Result<Json> recent_errors(Platform& app, AuthState& auth);

}  // namespace pdv

#endif  // PDV_HEALTH_ERROR_LOG_COMMANDS_H_
