#include "json/canonical_walk.h"

#include <cstring>

namespace pdv {

// A quote ends the string unless an odd run of backslashes stands before it.
size_t json_string_end(std::string_view t, size_t p) {
  const char* data = t.data();
  for (size_t from = p + 1; from < t.size();) {
    const void* found = std::memchr(data + from, '"', t.size() - from);
    if (found == nullptr) break;
    size_t q = static_cast<size_t>(static_cast<const char*>(found) - data);
    size_t slashes = 0;
    while (q - slashes > p + 1 && data[q - slashes - 1] == '\\') ++slashes;
    if (slashes % 2 == 0) return q + 1;
    from = q + 1;
  }
  return t.size();
}

size_t canonical_value_end(std::string_view t, size_t p) {
  int depth = 0;
  for (; p < t.size(); ++p) {
    char c = t[p];
    if (c == '"') {
      p = json_string_end(t, p);
      if (depth == 0) return p;
      --p;  // the loop steps past the closing quote
    } else if (c == '{' || c == '[') {
      ++depth;
    } else if (c == '}' || c == ']') {
      if (depth == 0) return p;
      if (--depth == 0) return p + 1;
    } else if (c == ',' && depth == 0) {
      return p;
    }
  }
  return p;
}

bool CanonicalMembers::next(std::string_view& key, std::string_view& value) {
  if (text_.size() < 2 || text_[0] != '{' || pos_ >= text_.size() || text_[pos_] != '"') {
    return false;
  }
  size_t close = pos_ + 1;
  while (close < text_.size() && text_[close] != '"') close += text_[close] == '\\' ? 2 : 1;
  if (close + 1 >= text_.size()) return false;
  key = text_.substr(pos_ + 1, close - pos_ - 1);
  size_t start = close + 2;  // past the quote and the colon
  size_t end = canonical_value_end(text_, start);
  value = text_.substr(start, end - start);
  // Past the comma; at the closing brace the next call ends.
  pos_ = end < text_.size() && text_[end] == ',' ? end + 1 : text_.size();
  return true;
}

bool CanonicalElements::next(std::string_view& element) {
  if (text_.size() < 2 || text_[0] != '[' || pos_ >= text_.size() || text_[pos_] == ']') {
    return false;
  }
  size_t end = canonical_value_end(text_, pos_);
  element = text_.substr(pos_, end - pos_);
  pos_ = end < text_.size() && text_[end] == ',' ? end + 1 : text_.size();
  return true;
}

}  // namespace pdv
