#include "telemetry/error_report_queue.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>

#include "json/json.h"
#include "json/unicode_text.h"
#include "telemetry/error_log.h"
#include "util/files.h"

namespace pdv {
namespace {

constexpr auto kQueueWait = std::chrono::seconds(2);
constexpr size_t kFingerprintBytes = 160;

bool is_ascii_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

bool is_local_part(char32_t c) {
  return is_letter_or_digit(c) || c == U'.' || c == U'_' || c == U'-' || c == U'+';
}

bool is_domain_part(char32_t c) {
  return is_letter_or_digit(c) || c == U'.' || c == U'_' || c == U'-';
}

bool is_run_separator(char32_t c) {
  return c == U' ' || c == U'(' || c == U')' || c == U'-' || c == U'.' || c == U'/';
}

// An e-mail address around the "@" at in[i]: the local part already copied
// to "out" is taken back; returns where the input goes on.
size_t scrub_email(const std::u32string& in, size_t i, std::u32string& out) {
  while (!out.empty() && is_local_part(out.back())) out.pop_back();
  out += U"<email>";
  ++i;
  while (i < in.size() && is_domain_part(in[i])) ++i;
  return i;
}

// A run of digits from in[i]; 8 or more digits become "<num>".
size_t scrub_digits(const std::u32string& in, size_t i, std::u32string& out) {
  size_t end = i;
  size_t digits = 0;
  for (size_t k = i; k < in.size();) {
    if (is_ascii_digit(in[k])) {
      ++digits;
      end = ++k;
    } else if (is_run_separator(in[k]) && k + 1 < in.size() && is_ascii_digit(in[k + 1])) {
      ++k;
    } else {
      break;
    }
  }
  if (digits >= 8) {
    out += U"<num>";
  } else {
    out.append(in, i, end - i);
  }
  return end;
}

char32_t ascii_lower(char32_t c) { return c >= U'A' && c <= U'Z' ? c + 32 : c; }

// What follows a frame's "@": an address with its scheme, or the mark of
// the engine's own code.
bool frame_place_at(const std::u32string& in, size_t i) {
  static const std::u32string kNative = U"[native code]";
  if (in.compare(i, kNative.size(), kNative) == 0) return true;
  size_t k = i;
  auto letter = [](char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); };
  if (k >= in.size() || !letter(in[k])) return false;
  while (k < in.size() && (letter(in[k]) || is_ascii_digit(in[k]) || in[k] == U'+' ||
                           in[k] == U'-' || in[k] == U'.')) {
    ++k;
  }
  return k + 1 < in.size() && in[k] == U':' && in[k + 1] == U'/';
}

// A stack frame as WebKit writes it, "function@url:line:column",
// "function@[native code]", or "function@" and the line's end for code
// without an address: the "@" at in[i] ends a function name, not the local
// part of an e-mail address. "out" holds what comes before it.
bool frame_at(const std::u32string& in, size_t i, const std::u32string& out) {
  bool named = !out.empty() && is_local_part(out.back());
  return (named && (i + 1 == in.size() || in[i + 1] == U' ')) || frame_place_at(in, i + 1);
}

uint64_t fnv1a(uint64_t h, std::string_view bytes) {
  for (unsigned char b : bytes) {
    h ^= b;
    h *= 0x100000001b3ULL;
  }
  return h;
}

}  // namespace

std::filesystem::path telemetry_off_path(const std::filesystem::path& data_dir) {
  return data_dir / "telemetry-off";
}

std::filesystem::path error_queue_path(const std::filesystem::path& data_dir) {
  return data_dir / "logs" / "erros-fila.jsonl";
}

std::filesystem::path error_sending_path(const std::filesystem::path& data_dir) {
  return data_dir / "logs" / "erros-fila.enviando";
}

bool error_reports_enabled(const std::filesystem::path& data_dir) {
  struct stat st;
  return ::lstat(telemetry_off_path(data_dir).c_str(), &st) != 0 && errno == ENOENT;
}

std::timed_mutex& error_queue_mutex() {
  static std::timed_mutex mu;
  return mu;
}

std::string clean_report_kind(std::string_view kind) {
  std::string out;
  for (char c : kind) {
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                c == '_' || c == '-';
    if (keep && out.size() < kReportKindMax) out.push_back(c);
  }
  return out;
}

std::string scrub_report_message(std::string_view message, const PersonalPaths& personal) {
  // Control characters become spaces and broken bytes U+FFFD, as in the log.
  // The data folder goes first: the digit rule could change its path.
  std::u32string in =
      hide_data_dirs(utf8_to_code_points(clean_log_field(message, SIZE_MAX)), personal);
  std::u32string out;
  for (size_t i = 0; i < in.size();) {
    if (in[i] == U'@' && !out.empty() && !frame_at(in, i, out)) {
      i = scrub_email(in, i, out);
    } else if (is_ascii_digit(in[i])) {
      i = scrub_digits(in, i, out);
    } else {
      out.push_back(in[i++]);
    }
  }
  out = hide_user_folders(out, personal);
  if (out.size() > kReportMessageMax) out.resize(kReportMessageMax);
  return code_points_to_utf8(out);
}

std::string report_fingerprint(std::string_view clean_kind, std::string_view scrubbed) {
  std::u32string folded;
  size_t bytes = 0;
  for (char32_t c : utf8_to_code_points(scrubbed)) {
    if (is_ascii_digit(c)) {
      if (!folded.empty() && folded.back() == U'#') continue;
      c = U'#';
    }
    c = ascii_lower(c);
    folded.push_back(c);
    bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    if (bytes >= kFingerprintBytes) break;
  }
  uint64_t h = fnv1a(0xcbf29ce484222325ULL, clean_kind);
  h = fnv1a(h, "|");
  h = fnv1a(h, code_points_to_utf8(folded));
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  return hex;
}

void append_to_error_queue(const std::filesystem::path& data_dir, std::string_view text) {
  int fd = ::open(error_queue_path(data_dir).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC,
                  0600);
  if (fd < 0) return;
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.remove_prefix(static_cast<size_t>(n));
  }
  ::close(fd);
}

void queue_error_report(const std::filesystem::path& data_dir, std::string_view kind,
                        std::string_view message) {
  try {
    if (!error_reports_enabled(data_dir)) return;
    std::unique_lock<std::timed_mutex> lock(error_queue_mutex(), kQueueWait);
    if (!lock.owns_lock()) return;
    (void)make_private_dirs(data_dir / "logs");
    struct stat st;
    if (::stat(error_queue_path(data_dir).c_str(), &st) == 0 &&
        static_cast<uintmax_t>(st.st_size) > kErrorQueueMaxBytes) {
      return;
    }
    std::string k = clean_report_kind(kind);
    std::string msg = scrub_report_message(message, personal_paths_of(data_dir));
    Json line = {{"at", error_log_now_ms()}, {"fp", report_fingerprint(k, msg)}, {"kind", k},
                 {"msg", msg}};
    append_to_error_queue(data_dir, canonical_text(line) + "\n");
  } catch (...) {
    // Queueing never fails the work that produced the error.
  }
}

}  // namespace pdv
