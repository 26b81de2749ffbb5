/*
 * Turns JSON text into canonical text, into a document split at its root members, or into a flat
 * object of texts, and looks up one string member in text that is already canonical. The first
 * three each run a Canonicalizer of their own for a single read, then at_end(), so text after the
 * value fails the call. The lookup uses no reader: it steps over values by their ends and relies
 * on the compact, sorted form.
 */
#include "json/canonical_json.h"

#include "json/canonical_walk.h"
#include "json/canonicalizer.h"

namespace pdv {
namespace {

Error invalid(const Canonicalizer& c) { return Error::Invalid("JSON inválido: " + c.error()); }

}  // namespace

Result<std::string> canonicalize_json(std::string_view text, int max_depth) {
  Canonicalizer c(text, max_depth);
  std::string out;
  out.reserve(text.size());
  if (!c.value(out, 0, nullptr) || !c.at_end()) return invalid(c);
  return out;
}

Result<CanonicalDocument> canonicalize_document(std::string_view text, int max_depth,
                                                ElementMemo* memo) {
  Canonicalizer c(text, max_depth);
  CanonicalDocument doc;
  c.skip_ws();
  if (c.peek() == '{') {
    doc.root_is_object = true;
    if (!c.root_object(doc, memo) || !c.at_end()) return invalid(c);
    return doc;
  }
  // A root that is not an object is still read to its end, so its errors are reported; only its
  // text is dropped.
  std::string ignored;
  if (!c.value(ignored, 0, nullptr) || !c.at_end()) return invalid(c);
  return doc;
}

std::optional<Json> parse_text_object(std::string_view text) {
  Canonicalizer c(text, 2);
  Json out;
  if (!c.text_object(out) || !c.at_end()) return std::nullopt;
  return out;
}

std::optional<std::string> canonical_string_member(std::string_view object, std::string_view key) {
  if (object.size() < 2 || object[0] != '{') return std::nullopt;
  size_t p = 1;
  while (p < object.size() && object[p] == '"') {
    size_t close = p + 1;
    bool escaped = false;
    while (close < object.size() && object[close] != '"') {
      if (object[close] == '\\') {
        escaped = true;
        ++close;
      }
      ++close;
    }
    std::string_view name = object.substr(p + 1, close - p - 1);
    size_t value = close + 2;  // past the quote and the colon
    size_t end = canonical_value_end(object, value);
    // Members are sorted: one whose first byte is smaller comes before.
    bool before = !name.empty() && !key.empty() &&
                  static_cast<unsigned char>(name[0]) < static_cast<unsigned char>(key[0]);
    if (!escaped && !before && name == key) {
      std::string_view v = object.substr(value, end - value);
      if (v.size() < 2 || v[0] != '"') return std::nullopt;
      if (v.find('\\') == std::string_view::npos) return std::string(v.substr(1, v.size() - 2));
      Json parsed = Json::parse(v.begin(), v.end(), nullptr, false);
      if (!parsed.is_string()) return std::nullopt;
      return parsed.get<std::string>();
    }
    // The sorted order ends the search early: looking for "b" in {"a":1,"id":"x","z":2}, "a" is
    // passed over, and "id" is already greater, so "z" is not visited.
    if (!escaped && !before && name > key) return std::nullopt;
    if (end >= object.size() || object[end] != ',') return std::nullopt;
    p = end + 1;
  }
  return std::nullopt;
}

}  // namespace pdv
