#include "backup/backup_summary.h"

#include <chrono>
#include <string>
#include <system_error>

#include "backup/backup_files.h"
#include "util/files.h"

namespace pdv {
namespace {

// Walks JSON text far enough to count one array; the text is trusted to be
// JSON only as far as the walk needs, anything odd gives none.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  void skip_space() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\n' ||
                                  text_[at_] == '\r' || text_[at_] == '\t')) {
      ++at_;
    }
  }
  bool take(char c) {
    skip_space();
    if (at_ >= text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }
  bool peek(char c) {
    skip_space();
    return at_ < text_.size() && text_[at_] == c;
  }
  // A string at the cursor; its raw text (escapes kept) in "raw".
  bool string(std::string_view& raw) {
    if (!take('"')) return false;
    size_t start = at_;
    while (at_ < text_.size() && text_[at_] != '"') at_ += text_[at_] == '\\' ? 2 : 1;
    if (at_ >= text_.size()) return false;
    raw = text_.substr(start, at_ - start);
    ++at_;
    return true;
  }
  // Skips one value of any kind.
  bool value() {
    skip_space();
    if (at_ >= text_.size()) return false;
    char c = text_[at_];
    if (c == '"') {
      std::string_view ignored;
      return string(ignored);
    }
    if (c != '{' && c != '[') {
      while (at_ < text_.size() && text_[at_] != ',' && text_[at_] != '}' &&
             text_[at_] != ']') {
        ++at_;
      }
      return true;
    }
    int depth = 0;
    while (at_ < text_.size()) {
      char d = text_[at_];
      if (d == '"') {
        std::string_view ignored;
        if (!string(ignored)) return false;
        continue;
      }
      ++at_;
      if (d == '{' || d == '[') ++depth;
      if (d == '}' || d == ']') {
        if (--depth == 0) return true;
      }
    }
    return false;
  }
  // The elements of the array at the cursor.
  std::optional<uint64_t> count_array() {
    if (!take('[')) return std::nullopt;
    if (take(']')) return 0;
    uint64_t n = 0;
    do {
      if (!value()) return std::nullopt;
      ++n;
    } while (take(','));
    if (!take(']')) return std::nullopt;
    return n;
  }

 private:
  std::string_view text_;
  size_t at_ = 0;
};

// The number after the last "-" of "name" before ".json", if any.
std::optional<uint64_t> name_ms(const std::string& name) {
  if (!name.ends_with(".json")) return std::nullopt;
  std::string_view stem = std::string_view(name).substr(0, name.size() - 5);
  size_t dash = stem.rfind('-');
  std::string_view digits = dash == std::string_view::npos ? stem : stem.substr(dash + 1);
  if (digits.starts_with('+')) digits.remove_prefix(1);
  return decimal_value(digits);
}

uint64_t changed_ms(const std::filesystem::path& file) {
  std::error_code ec;
  auto when = std::filesystem::last_write_time(file, ec);
  if (ec) return 0;
  auto since = std::chrono::file_clock::to_sys(when).time_since_epoch();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  return ms < 0 ? 0 : static_cast<uint64_t>(ms);
}

}  // namespace

std::optional<uint64_t> root_array_length(std::string_view text, std::string_view key) {
  Scanner s(text);
  if (!s.take('{')) return std::nullopt;
  if (s.peek('}')) return std::nullopt;
  std::optional<uint64_t> found;
  do {
    std::string_view name;
    if (!s.string(name) || !s.take(':')) return std::nullopt;
    if (name == key && s.peek('[')) {
      found = s.count_array();
      if (!found) return std::nullopt;
    } else if (!s.value()) {
      return std::nullopt;
    }
  } while (s.take(','));
  if (!s.take('}')) return std::nullopt;
  return found;
}

BackupSummary summarize_backup_text(const std::filesystem::path& file, std::string_view text) {
  BackupSummary summary;
  summary.bytes = text.size();
  std::optional<uint64_t> ms = name_ms(file.filename().string());
  summary.at = ms ? *ms : changed_ms(file);
  summary.sales = root_array_length(text, "sales");
  return summary;
}

std::optional<BackupSummary> summarize_backup(const std::filesystem::path& file) {
  Result<std::string> text = read_whole_file(file);
  if (!text.ok()) return std::nullopt;
  return summarize_backup_text(file, text.value());
}

Json backup_entry_json(const std::string& name, const BackupSummary& summary) {
  Json entry = {{"name", name}, {"at", summary.at}, {"bytes", summary.bytes}};
  entry["sales"] = summary.sales ? Json(*summary.sales) : Json(nullptr);
  return entry;
}

}  // namespace pdv
