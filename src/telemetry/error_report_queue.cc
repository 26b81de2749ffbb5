#include "telemetry/error_report_queue.h"

namespace pdv {

// TODO(lead): keep the report once the report queue exists; until then every
// offer is dropped here, and only the error log holds the entry.
void queue_error_report(const std::filesystem::path&, std::string_view, std::string_view) {}

}  // namespace pdv
