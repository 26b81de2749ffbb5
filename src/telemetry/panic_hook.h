// The process-wide hook for fatal stops (an uncaught exception, a call to
// std::terminate): it records the stop and ends the process.
#ifndef PDV_TELEMETRY_PANIC_HOOK_H_
#define PDV_TELEMETRY_PANIC_HOOK_H_

#include <filesystem>

namespace pdv {

// Installs the hook, replacing any earlier one. "error_log" is the file the
// hook appends its line to; its folder is created when the hook runs.
void install_panic_hook(const std::filesystem::path& error_log);

// The file the installed hook writes to; empty before install_panic_hook.
std::filesystem::path panic_hook_log_path();

}  // namespace pdv

#endif  // PDV_TELEMETRY_PANIC_HOOK_H_
