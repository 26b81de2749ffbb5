// The local queue of error reports: every error-log entry (and every
// problem of the health check) is cleaned of personal data, fingerprinted
// and appended to "logs/erros-fila.jsonl" in the data folder, until a flush
// sends it to the maker's report service.
#ifndef PDV_TELEMETRY_ERROR_REPORT_QUEUE_H_
#define PDV_TELEMETRY_ERROR_REPORT_QUEUE_H_

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

#include "telemetry/personal_paths.h"

namespace pdv {

// A report is dropped while the queue file is larger than this.
inline constexpr uintmax_t kErrorQueueMaxBytes = 262144;
inline constexpr size_t kReportKindMax = 20;
inline constexpr size_t kReportMessageMax = 600;

// "data_dir"/telemetry-off: while it exists nothing is queued or sent.
std::filesystem::path telemetry_off_path(const std::filesystem::path& data_dir);
// "data_dir"/logs/erros-fila.jsonl.
std::filesystem::path error_queue_path(const std::filesystem::path& data_dir);
// "data_dir"/logs/erros-fila.enviando: the batch of a flush under way.
std::filesystem::path error_sending_path(const std::filesystem::path& data_dir);

// True exactly when the opt-out marker does not exist.
bool error_reports_enabled(const std::filesystem::path& data_dir);

// The one lock of the queue file and the sending file.
std::timed_mutex& error_queue_mutex();

// The kind's ASCII letters, digits, "_" and "-", at most 20 of them.
std::string clean_report_kind(std::string_view kind);

// The message with control characters made spaces, the data folder's path
// "<dados>", e-mail addresses "<email>" (a stack frame "function@url" is
// none), runs of 8 or more digits "<num>", the user's folder name and every
// path part that is a user name "<u>" (hide_user_folders), cut to 600
// characters. Always valid UTF-8.
std::string scrub_report_message(std::string_view message, const PersonalPaths& personal = {});

// 16 lower-case hex digits of FNV-1a 64 over the cleaned kind, "|" and the
// scrubbed message with digit runs folded to "#" and ASCII letters in lower
// case, cut at 160 bytes: repeats of one error share it.
std::string report_fingerprint(std::string_view clean_kind, std::string_view scrubbed);

// Offers one error ("kind", "message", both uncut) to the queue of
// "data_dir". Never fails and never throws; a report that cannot be
// written, or finds the queue full or the lock held for 2 s, is dropped.
void queue_error_report(const std::filesystem::path& data_dir, std::string_view kind,
                        std::string_view message);

// Appends "text" whole to the queue file (created when missing), ignoring
// failures. REQUIRES: error_queue_mutex() is held.
void append_to_error_queue(const std::filesystem::path& data_dir, std::string_view text);

}  // namespace pdv

#endif  // PDV_TELEMETRY_ERROR_REPORT_QUEUE_H_
