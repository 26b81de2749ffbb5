// The process-wide hook for fatal stops: panic(), an uncaught exception or
// any other call of std::terminate, and the fatal signals (a bad memory
// access, an illegal instruction, a division fault, abort). It writes one
// "host-panic" line to the error log, offers the same to the error-report
// queue, and ends the process; nothing about the stop goes to standard error.
#ifndef PDV_TELEMETRY_PANIC_HOOK_H_
#define PDV_TELEMETRY_PANIC_HOOK_H_

#include <filesystem>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

namespace pdv {

inline constexpr char kPanicKind[] = "host-panic";
// The place named for a stop whose source location is not known.
inline constexpr char kUnknownPlace[] = "(desconhecido)";

// Installs the hook, replacing any earlier one. "error_log" is the file the
// hook appends its line to; its folder is created when the hook runs, and
// the report goes to the data folder two levels above it. A fatal signal
// that another component already handles is left to that component.
void install_panic_hook(const std::filesystem::path& error_log);

// The file the installed hook writes to; empty before install_panic_hook.
std::filesystem::path panic_hook_log_path();

// "{file}:{line}:{column}" of "where".
std::string source_location_text(const std::source_location& where);

// "panicked at {place}", followed by ":", a line break and "message" when
// there is a message.
std::string panic_text(std::string_view place, std::optional<std::string_view> message);

// Stops the process for a programming error: records "message" (none when
// empty) and the caller's place through the hook, then ends the process.
// Before the hook is installed the text goes to standard error instead.
[[noreturn]] void panic(std::string_view message,
                        std::source_location where = std::source_location::current());

}  // namespace pdv

#endif  // PDV_TELEMETRY_PANIC_HOOK_H_
