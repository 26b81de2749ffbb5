// The reader behind canonical_json.h: one pass over untrusted JSON text that
// writes its canonical form without building a tree.
#ifndef PDV_JSON_CANONICALIZER_H_
#define PDV_JSON_CANONICALIZER_H_

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "json/canonical_document.h"
#include "json/canonical_members.h"
#include "json/element_memo.h"
#include "json/json.h"

namespace pdv {

// Reads "in" from a cursor. Each method that reads returns false on the
// first error, whose text error() then gives with its position.
class Canonicalizer {
 public:
  Canonicalizer(std::string_view in, int max_depth);

  // Appends the canonical text of the value at the cursor. For an array,
  // "elements" (when given) receives where each element lies in "out".
  bool value(std::string& out, int depth, std::vector<std::pair<size_t, size_t>>* elements);

  // Reads the root object member by member into "doc"; with a memo, the
  // elements of its arrays go through it.
  bool root_object(CanonicalDocument& doc, ElementMemo* memo);

  // Reads an object whose members are all texts into "out"; false on
  // anything else.
  bool text_object(Json& out);

  // Refuses nesting beyond the limit, before reading any further.
  bool too_deep(int depth);

  // Steps past an opening bracket; true, and past the closing one too, when
  // the object or array is empty.
  bool open_empty(char close);

  bool at_end();
  char peek() const { return pos_ < in_.size() ? in_[pos_] : '\0'; }
  void skip_ws() { pos_ = skip_ws_from(pos_); }
  const std::string& error() const { return error_; }

 private:
  // A root member's array read element by element: an element whose exact
  // source text the memo knows is taken from it without being read again;
  // any other is read in full (with its errors at their true positions)
  // and remembered.
  bool memo_array(CanonicalMember& m, ElementMemo& memo);

  using Spans = std::vector<std::pair<size_t, size_t>>;
  static constexpr size_t kFewElements = 1024;

  // The elements from "start" on that the memo does not know, up to the
  // first it knows (the whole array when it is new to the memo, as with a
  // document into an empty store): delimited by their brackets first, then
  // read on every core and remembered in order. False, with nothing read
  // or remembered, when the run is short or anything in it is not a whole
  // object or array in its place; the elements it looked at are then read
  // one at a time without another look, which also gives the first error
  // where it stands.
  bool unknown_run(CanonicalMember& m, ElementMemo& memo, ElementMemo::Cursor& cursor, size_t start,
                   bool fresh);

  // Reads the elements at "spans" on every core, each also made ready for
  // the memo there, then remembers them in order. False, with nothing
  // remembered, when any of them is not one whole value in its place.
  bool read_and_keep(CanonicalMember& m, ElementMemo& memo, ElementMemo::Cursor& cursor,
                     const Spans& spans);

  size_t skip_ws_from(size_t p) const;

  // Where the object or array starting at "p" ends, by its brackets and
  // strings alone; npos for anything else or when the text ends first. Only
  // a lookup key: the text it delimits is trusted only if the memo knows it.
  size_t composite_end(size_t p) const;

  // Notes where the element of a root array now read starts, and its
  // index, so that an error inside it can name the record.
  void start_element(size_t start, size_t index);

  // Adds to the error the record of the root array "key" it lies in, when
  // it lies in one, so that the operator learns which record cannot be
  // stored. Returns false, as the failure it follows.
  bool name_record(std::string_view key);

  // The "id" member of the object at "p", as its JSON text, when it is a
  // short plain text or a number; read by brackets and quotes alone, since
  // the record is the one that failed.
  std::optional<std::string> record_id(size_t p) const;

  bool fail(const std::string& why);

  // Reads the "," or the "close" after a member or element; "more" tells
  // which.
  bool separator(char close, bool& more);

  bool literal(std::string& out, std::string_view word);

  // A string value: copied as it stands when it had no escapes (it is then
  // already canonical), else decoded and written again.
  bool string_value(std::string& out);

  // Reads a member's key and its colon. A key without escapes points into
  // the input; a decoded one into storage that lives as long as this reader.
  bool member_key(MemberKey& key);

  bool object(std::string& out, int depth);

  // Rewrites the members after "open" in key order, the last of equal keys
  // kept.
  void reorder(std::string& out, size_t open, std::vector<WrittenMember>& members);

  bool array(std::string& out, int depth, std::vector<std::pair<size_t, size_t>>* elements);

  // Length of the UTF-8 sequence at "p" (0 when invalid), by the ranges of
  // RFC 3629: no overlong forms, no surrogates, nothing above U+10FFFF.
  size_t utf8_length(size_t p) const;

  bool hex4(uint32_t& cp);

  bool escape(std::string& raw);

  // Reads a string at the cursor. "plain" tells that the source text had no
  // escapes, so it is already canonical; only otherwise is "raw" filled
  // with the decoded text.
  bool string(std::string& raw, bool& plain);

  bool digits();

  bool number(std::string& out);

  // Fractions, exponents and integers beyond 64 bits are floats; the JSON
  // library writes them, so the shortest form is its own. A document
  // repeats few distinct floats, so each text is converted once.
  bool float_number(std::string& out, std::string_view token);

  static constexpr size_t kMaxRememberedFloats = 4096;

  std::string_view in_;
  size_t pos_ = 0;
  int max_depth_;
  // Where a run of unknown elements may start: the elements before it were
  // looked at for one already.
  size_t no_run_before_ = 0;
  // The root array element being read, for naming it in an error.
  size_t element_start_ = 0;
  size_t element_index_ = 0;
  bool reading_element_ = false;
  std::string error_;
  std::vector<std::vector<WrittenMember>> scratch_;
  std::string decoded_;
  std::string reorder_copy_;
  std::deque<std::string> escaped_keys_;
  std::unordered_map<std::string_view, std::string> floats_;
};

}  // namespace pdv

#endif  // PDV_JSON_CANONICALIZER_H_
