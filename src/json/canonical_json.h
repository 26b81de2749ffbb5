// Canonical JSON text straight from untrusted text, without building a tree.
#ifndef PDV_JSON_CANONICAL_JSON_H_
#define PDV_JSON_CANONICAL_JSON_H_

#include <optional>
#include <string>
#include <string_view>

#include "json/canonical_document.h"
#include "json/element_memo.h"
#include "json/json.h"
#include "util/result.h"

namespace pdv {

// The canonical text of "text": exactly canonical_text(parse_json(text)),
// compact, members in ascending byte order of their keys (the last of
// duplicate keys wins), numbers kept in their kind. Fails with
// "JSON inválido: ..." on a syntax error, invalid UTF-8 or nesting deeper
// than "max_depth".
Result<std::string> canonicalize_json(std::string_view text, int max_depth = kMaxJsonDepth);

// Reads "text" like canonicalize_json, keeping the root members apart. With
// a memo, the elements of root arrays are looked up in it and remembered;
// they stay valid until the memo's next round ends.
Result<CanonicalDocument> canonicalize_document(std::string_view text,
                                                int max_depth = kMaxJsonDepth,
                                                ElementMemo* memo = nullptr);

// The text of the member "key" of the canonical object text "object" when
// that member is a JSON string; none otherwise. Reads only as far as the
// sorted members need.
std::optional<std::string> canonical_string_member(std::string_view object,
                                                   std::string_view key);

// Reads a JSON object whose members are all texts (the arguments of most
// commands, a whole document among them) much faster than parse_json, with
// the same result. None for any other text, valid or not: the caller then
// uses parse_json, which also gives the error.
std::optional<Json> parse_text_object(std::string_view text);

}  // namespace pdv

#endif  // PDV_JSON_CANONICAL_JSON_H_
