#include "telemetry/error_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>

#include "telemetry/error_report_queue.h"
#include "util/files.h"

namespace pdv {
namespace {

std::atomic<WallClock> g_clock{nullptr};

// One code point decoded from UTF-8; len 0 when the bytes at that place are
// not a valid sequence.
struct Decoded {
  char32_t cp;
  size_t len;
};

Decoded decode_at(std::string_view s, size_t i) {
  unsigned char b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) return {b0, 1};
  size_t len = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return {0, 0};
  }
  if (i + len > s.size()) return {0, 0};
  for (size_t k = 1; k < len; ++k) {
    unsigned char b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return {0, 0};
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {0, 0};
  return {cp, len};
}

bool valid_utf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    Decoded d = decode_at(s, i);
    if (d.len == 0) return false;
    i += d.len;
  }
  return true;
}

bool is_control(char32_t cp) { return cp < 32 || (cp >= 127 && cp <= 159); }

void rotate_if_full(const char* log, const char* rotated) {
  struct stat st {};
  if (::stat(log, &st) != 0) return;
  if (static_cast<uintmax_t>(st.st_size) <= kErrorLogRotateBytes) return;
  (void)::unlink(rotated);
  (void)::rename(log, rotated);
}

void write_record(const char* log, const char* record, size_t size) {
  int fd = ::open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd, record + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  (void)::close(fd);
}

// Writers of this process hold it from the size check to the end of their
// write, so their lines never interleave and a rotation never moves a file
// another writer is still adding to. Nothing inside can throw. A writer
// that cannot get it within kAppendWait (its holder stopped by a fault)
// writes without it rather than hang the panic hook.
constexpr std::chrono::seconds kAppendWait{2};

std::timed_mutex& append_mutex() {
  static std::timed_mutex mu;
  return mu;
}

}  // namespace

std::filesystem::path error_log_path(const std::filesystem::path& data_dir) {
  return data_dir / "logs" / "erros.log";
}

std::filesystem::path rotated_error_log_path(const std::filesystem::path& log) {
  std::filesystem::path rotated = log;
  rotated.replace_extension("1.log");
  return rotated;
}

std::string clean_log_field(std::string_view text, size_t max_chars) {
  std::string out;
  out.reserve(text.size() < max_chars * 4 ? text.size() : max_chars * 4);
  size_t chars = 0;
  for (size_t i = 0; i < text.size() && chars < max_chars; ++chars) {
    Decoded d = decode_at(text, i);
    if (d.len == 0) {
      out += "\xEF\xBF\xBD";  // U+FFFD for a byte that starts no valid sequence
      i += 1;
    } else if (is_control(d.cp)) {
      out += ' ';
      i += d.len;
    } else {
      out.append(text.substr(i, d.len));
      i += d.len;
    }
  }
  return out;
}

void set_error_log_clock(WallClock clock) { g_clock.store(clock); }

int64_t error_log_now_ms() {
  WallClock clock = g_clock.load();
  auto now = clock != nullptr ? clock() : std::chrono::system_clock::now();
  int64_t ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  return ms < 0 ? 0 : ms;
}

std::string format_error_log_line(std::string_view kind, std::string_view message) {
  return format_error_log_line_at(error_log_now_ms(), kind, message);
}

std::string format_error_log_line_at(int64_t epoch_ms, std::string_view kind,
                                     std::string_view message) {
  std::string line = std::to_string(epoch_ms < 0 ? 0 : epoch_ms);
  line += '\t';
  line += clean_log_field(kind, kErrorLogKindMax);
  line += '\t';
  line += clean_log_field(message, kErrorLogMessageMax);
  return line;
}

void append_error_log(const std::filesystem::path& log, std::string_view line) {
  std::string record;
  std::filesystem::path rotated;
  try {
    record.reserve(line.size() + 1);
    record.append(line);
    record += '\n';
    rotated = rotated_error_log_path(log);
  } catch (...) {
    return;  // out of memory: the entry is lost, as the log promises no more
  }
  bool locked = append_mutex().try_lock_for(kAppendWait);
  append_error_record_unlocked(log.c_str(), rotated.c_str(), record.data(), record.size());
  if (locked) append_mutex().unlock();
}

void append_error_record_unlocked(const char* log, const char* rotated, const char* record,
                                  size_t size) {
  rotate_if_full(log, rotated);
  write_record(log, record, size);
}

void log_error(const std::filesystem::path& log, std::string_view kind, std::string_view message) {
  try {
    (void)make_private_dirs(log.parent_path());
    append_error_log(log, format_error_log_line(kind, message));
    queue_error_report(log.parent_path().parent_path(), kind, message);
  } catch (...) {
    // Logging never fails the work that produced the error.
  }
}

std::vector<std::string> recent_error_lines(const std::filesystem::path& log, size_t max) {
  std::vector<std::string> out;
  Result<std::string> text = read_whole_file(log);
  if (!text.ok() || !valid_utf8(text.value())) return out;
  std::string_view rest = text.value();
  if (rest.empty()) return out;
  // What stays after dropping the final LF is one line or more (an empty
  // one too). Walk back from the end: the newest line is the last one.
  if (rest.back() == '\n') rest.remove_suffix(1);
  while (out.size() < max) {
    size_t lf = rest.rfind('\n');
    std::string_view line = lf == std::string_view::npos ? rest : rest.substr(lf + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.emplace_back(line);
    if (lf == std::string_view::npos) break;
    rest = rest.substr(0, lf);
  }
  return out;
}

}  // namespace pdv
