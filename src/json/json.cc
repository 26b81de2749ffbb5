#include "json/json.h"

#include "json/canonical_walk.h"
#include "json/lone_surrogates.h"

namespace pdv {
namespace {

// Counts the nesting of [ and { outside strings. Returns false as soon as
// the depth exceeds "max_depth".
bool depth_within(std::string_view text, int max_depth) {
  int depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > max_depth) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

size_t skip_space(std::string_view text, size_t i) {
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
  return i;
}

// The end of the value starting at "i": the first , } or ] outside strings
// at the value's own level.
size_t value_end(std::string_view text, size_t i) {
  int depth = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '"') {
      i = json_string_end(text, i);
      continue;
    }
    if (c == '[' || c == '{') {
      ++depth;
    } else if (c == ']' || c == '}') {
      if (depth == 0) return i;
      --depth;
    } else if (c == ',' && depth == 0) {
      return i;
    }
    ++i;
  }
  return i;
}

// The text of a member key (its quotes included), unescaped when needed.
std::string key_text(std::string_view quoted) {
  if (quoted.find('\\') == std::string_view::npos) return std::string(quoted.substr(1, quoted.size() - 2));
  Json key = Json::parse(quoted.begin(), quoted.end(), nullptr, false);
  return key.is_string() ? key.get<std::string>() : std::string();
}

}  // namespace

Result<Json> parse_root_members(std::string_view text, std::initializer_list<std::string_view> keys) {
  Json out = Json::object();
  size_t i = skip_space(text, 0);
  if (i >= text.size() || text[i] != '{') return out;
  i = skip_space(text, i + 1);
  while (i < text.size() && text[i] == '"') {
    size_t key_end = json_string_end(text, i);
    std::string key = key_text(text.substr(i, key_end - i));
    size_t start = skip_space(text, skip_space(text, key_end) + 1);
    size_t end = value_end(text, start);
    for (std::string_view wanted : keys) {
      if (key != wanted) continue;
      Result<Json> value = parse_json(text.substr(start, end - start));
      if (!value.ok()) return value.error();
      out[key] = std::move(value).value();
    }
    i = skip_space(text, end);
    if (i < text.size() && text[i] == ',') i = skip_space(text, i + 1);
  }
  return out;
}

std::string text_member(const Json& object, const char* key, const char* fallback) {
  if (!object.is_object()) return fallback;
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : fallback;
}

std::string canonical_text(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Result<Json> parse_json(std::string_view text, int max_depth) {
  if (!depth_within(text, max_depth)) {
    return Error::Invalid("JSON inválido: aninhamento acima de " + std::to_string(max_depth) +
                          " níveis");
  }
  Json value = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (!value.is_discarded()) return value;
  // A page's text can hold half of a surrogate pair (a cap that cut an
  // emoji): that half reads as U+FFFD rather than losing the whole text.
  // Looked for only after a failure, so sound texts pay nothing.
  std::optional<std::string> mended = mend_lone_surrogates(text);
  if (mended) value = Json::parse(mended->begin(), mended->end(), nullptr, false);
  if (value.is_discarded()) return Error::Invalid("JSON inválido: texto malformado");
  return value;
}

}  // namespace pdv
