// The error log: "logs/erros.log" in the data folder, one TAB-separated line
// per entry (time, kind, message), rotated once it passes 512 KiB.
#ifndef PDV_TELEMETRY_ERROR_LOG_H_
#define PDV_TELEMETRY_ERROR_LOG_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pdv {

// A log above this many bytes is rotated before the next line is added; a
// file of exactly this size is not.
inline constexpr uintmax_t kErrorLogRotateBytes = 524288;
// Field limits, in Unicode characters after cleaning.
inline constexpr size_t kErrorLogKindMax = 20;
inline constexpr size_t kErrorLogMessageMax = 2000;

// The kind of a command that failed with an unexpected exception: the
// command answered its error and the program went on.
inline constexpr char kCommandErrorKind[] = "comando";

// "data_dir"/logs/erros.log.
std::filesystem::path error_log_path(const std::filesystem::path& data_dir);

// The previous generation of "log": its extension replaced by "1.log"
// (erros.log -> erros.1.log).
std::filesystem::path rotated_error_log_path(const std::filesystem::path& log);

// "text" with every code point below 32 or from 127 through 159 turned into
// a space and every byte that is not valid UTF-8 into U+FFFD, cut to its
// first "max_chars" characters. The result is always valid UTF-8 without a
// TAB or line break.
std::string clean_log_field(std::string_view text, size_t max_chars);

// The log's wall clock. Tests replace it to get exact times; nullptr puts
// the system clock back.
using WallClock = std::chrono::system_clock::time_point (*)();
void set_error_log_clock(WallClock clock);

// Milliseconds since 1970-01-01 00:00 UTC by the log's clock; 0 when the
// clock is before 1970.
int64_t error_log_now_ms();

// One entry without its final LF: "{ms}\t{kind}\t{message}", kind and
// message cleaned and cut to 20 and 2000 characters. Takes the time itself.
std::string format_error_log_line(std::string_view kind, std::string_view message);
// The same with the time given.
std::string format_error_log_line_at(int64_t epoch_ms, std::string_view kind,
                                     std::string_view message);

// Rotates "log" when it is above kErrorLogRotateBytes, then appends "line"
// and LF in one write. Never fails to its caller: every failure is ignored
// and the entry is then lost. Writers of this process take turns, so lines
// never interleave and a rotation never strands the line being written.
void append_error_log(const std::filesystem::path& log, std::string_view line);

// The same steps for the fatal-signal path: no allocation, no lock, only
// async-signal-safe calls. "record" already ends with LF.
void append_error_record_unlocked(const char* log, const char* rotated, const char* record,
                                  size_t size);

// Creates the folder of "log" and its "kind"/"message" entry in it, then
// offers the uncut kind and message to the error-report queue of the data
// folder two levels above "log". Never fails.
void log_error(const std::filesystem::path& log, std::string_view kind, std::string_view message);

// The last "max" lines of "log", newest first, each without its LF (and a
// CR before it). Empty when the file is missing, unreadable or not UTF-8.
std::vector<std::string> recent_error_lines(const std::filesystem::path& log, size_t max);

}  // namespace pdv

#endif  // PDV_TELEMETRY_ERROR_LOG_H_
