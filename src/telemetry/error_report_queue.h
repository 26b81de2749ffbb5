// The hand-off from the error log to the queue of error reports sent to the
// maker's server.
#ifndef PDV_TELEMETRY_ERROR_REPORT_QUEUE_H_
#define PDV_TELEMETRY_ERROR_REPORT_QUEUE_H_

#include <filesystem>
#include <string_view>

namespace pdv {

// Offers one error ("kind", "message", both uncut) to the report queue kept
// in "data_dir". Never fails and never throws; safe to call from the panic
// hook. For now it keeps nothing: the report queue does not exist yet.
void queue_error_report(const std::filesystem::path& data_dir, std::string_view kind,
                        std::string_view message);

}  // namespace pdv

#endif  // PDV_TELEMETRY_ERROR_REPORT_QUEUE_H_
