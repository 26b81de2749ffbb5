// Switching error reports on and off (the opt-out marker file).
#ifndef PDV_HEALTH_ERROR_REPORT_COMMANDS_H_
#define PDV_HEALTH_ERROR_REPORT_COMMANDS_H_

#include "json/json.h"
#include "util/result.h"

namespace pdv {

class AuthState;
class Platform;

// True when reports are on (also when the data folder cannot be found).
Result<Json> error_report_get(Platform& app);

// An administrator switches reports on (the marker is deleted) or off (the
// marker is written with "1" and the queue is emptied). Answers null, or
// the system's text of the failed delete or write.
Result<Json> error_report_set(Platform& app, AuthState& auth, bool on);

}  // namespace pdv

#endif  // PDV_HEALTH_ERROR_REPORT_COMMANDS_H_
