#include "backup/backup_summary.h"

#include <algorithm>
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
      std::string_view ignored;
      return scalar(ignored);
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
  // A number, literal or other bare value at the cursor, as it is written.
  bool scalar(std::string_view& raw) {
    skip_space();
    size_t start = at_;
    while (at_ < text_.size() && text_[at_] != ',' && text_[at_] != '}' && text_[at_] != ']' &&
           text_[at_] != ' ' && text_[at_] != '\n' && text_[at_] != '\r' && text_[at_] != '\t') {
      ++at_;
    }
    raw = text_.substr(start, at_ - start);
    return true;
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
  // Walks the object at the cursor; "found" gets the value of its member
  // "key" when that is a whole number of 64 bits. False when the text is
  // no object.
  bool member_number(std::string_view key, std::optional<uint64_t>& found) {
    if (!take('{')) return false;
    if (take('}')) return true;
    do {
      std::string_view name;
      if (!string(name) || !take(':')) return false;
      skip_space();
      bool bare = at_ < text_.size() && text_[at_] != '"' && text_[at_] != '{' && text_[at_] != '[';
      std::string_view raw;
      if (!(bare ? scalar(raw) : value())) return false;
      if (bare && name == key) found = decimal_value(raw);
    } while (take(','));
    return take('}');
  }
  // The elements of the array at the cursor, and the highest member "key"
  // of those that are objects into "highest".
  std::optional<uint64_t> count_objects(std::string_view key, uint64_t& highest) {
    if (!take('[')) return std::nullopt;
    if (take(']')) return 0;
    uint64_t n = 0;
    do {
      std::optional<uint64_t> number;
      if (peek('{') ? !member_number(key, number) : !value()) return std::nullopt;
      if (number && *number > highest) highest = *number;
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

BackupCounts count_backup(std::string_view text) {
  Scanner s(text);
  if (!s.take('{') || s.peek('}')) return {};
  std::optional<uint64_t> sales;
  std::optional<uint64_t> counter;
  uint64_t highest = 0;
  do {
    std::string_view name;
    if (!s.string(name) || !s.take(':')) return {};
    if (name == "sales" && s.peek('[')) {
      sales = s.count_objects("number", highest);
      if (!sales) return {};
    } else if (name == "counters" && s.peek('{')) {
      if (!s.member_number("sale", counter)) return {};
    } else if (!s.value()) {
      return {};
    }
  } while (s.take(','));
  if (!s.take('}') || !sales) return {};
  return {sales, std::max(highest, counter.value_or(0))};
}

BackupSummary summarize_backup_text(const std::filesystem::path& file, std::string_view text) {
  BackupSummary summary;
  summary.bytes = text.size();
  std::optional<uint64_t> ms = name_ms(file.filename().string());
  summary.at = ms ? *ms : changed_ms(file);
  BackupCounts counts = count_backup(text);
  summary.sales = counts.sales;
  summary.last_sale = counts.last_sale;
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
  entry["lastSale"] = summary.last_sale ? Json(*summary.last_sale) : Json(nullptr);
  return entry;
}

bool holds_later_work(const BackupSummary& a, const BackupSummary& b) {
  uint64_t work_a = a.last_sale.value_or(0);
  uint64_t work_b = b.last_sale.value_or(0);
  if (work_a != work_b) return work_a > work_b;
  return a.at > b.at;
}

}  // namespace pdv
