/*
 * Parses, reads and writes JSON without throwing on bad text: parse_json reports it as an Error,
 * text_member falls back, canonical_text replaces.
 */
#include "util/json.h"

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
      // The character after a backslash is skipped whatever it is, so an escaped quote does not
      // end the string.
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
      // Stray closers may take this below zero; the parser then refuses the text.
      --depth;
    }
  }
  return true;
}

}  // namespace

std::string text_member(const Json& object, const char* key, const char* fallback) {
  if (!object.is_object()) return fallback;
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : fallback;
}

std::string canonical_text(const Json& value) {
  // Compact output; invalid UTF-8 becomes U+FFFD, where the default handler would throw.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Result<Json> parse_json(std::string_view text, int max_depth) {
  // Runs before parsing, so no tree is built for text nested too deeply.
  if (!depth_within(text, max_depth)) {
    return Error::Invalid("JSON inválido: aninhamento acima de " + std::to_string(max_depth) +
                          " níveis");
  }
  Json value = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return Error::Invalid("JSON inválido: texto malformado");
  return value;
}

}  // namespace pdv
