/*
 * Turns a record's canonical JSON text into the values of typed table columns, working on slices
 * of the text and calling the JSON parser only where a slice needs it. bind_record_columns
 * collects the wanted members in one walk, then binds the columns in order from parameter "first".
 * Each slice goes either straight in as text or through canonical_to_sql_value, which picks the
 * conversion by column kind.
 */
#include "store/record_columns.h"

#include <charconv>
#include <cstdint>
#include <limits>

#include "json/canonical_walk.h"
#include "json/json.h"
#include "store/document.h"

namespace pdv {
namespace {

// Canonical numbers are integers in their own digits (within 64 bits) or
// floats as the JSON library writes them, so each reads back to the same
// value the parser gives.
SqlValue number_value(std::string_view v) {
  const char* first = v.data();
  const char* last = first + v.size();
  if (v.find_first_of(".eE") == std::string_view::npos) {
    if (v[0] == '-') {
      int64_t i = 0;
      auto r = std::from_chars(first, last, i);
      if (r.ec == std::errc() && r.ptr == last) return i;
    } else {
      uint64_t u = 0;
      auto r = std::from_chars(first, last, u);
      if (r.ec == std::errc() && r.ptr == last) {
        // 9223372036854775807 stays an integer; 9223372036854775808 exceeds int64_t and goes on as
        // a double.
        if (u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
          return static_cast<int64_t>(u);
        }
        return static_cast<double>(u);
      }
    }
  }
  // Integers beyond 64 bits failed above with a range error and arrive here along with the floats.
  double d = 0;
  auto r = std::from_chars(first, last, d);
  if (r.ec == std::errc() && r.ptr == last) return d;
  // Anything else the library reads itself.
  Json parsed = Json::parse(v.begin(), v.end(), nullptr, false);
  return json_to_sql_value(parsed.is_discarded() ? nullptr : &parsed, ColumnKind::kNumber);
}

// Without a backslash the bytes between the quotes are the text itself, so "abc" in five bytes
// gives three. The size test keeps a lone quote from counting as both ends.
bool plain_text(std::string_view v) {
  return v.size() >= 2 && v[0] == '"' && v.find('\\') == std::string_view::npos;
}

}  // namespace

SqlValue canonical_to_sql_value(std::string_view value, ColumnKind kind) {
  // An absent member comes as an empty view; a stored empty string is two quotes and passes on.
  if (value.empty()) return SqlValue();
  switch (kind) {
    case ColumnKind::kText: {
      if (value[0] != '"') return SqlValue();
      if (plain_text(value)) return std::string(value.substr(1, value.size() - 2));
      Json parsed = Json::parse(value.begin(), value.end(), nullptr, false);
      if (!parsed.is_string()) return SqlValue();
      return parsed.get<std::string>();
    }
    case ColumnKind::kNumber:
      if (value[0] != '-' && (value[0] < '0' || value[0] > '9')) return SqlValue();
      return number_value(value);
    case ColumnKind::kBool:
      if (value == "true") return static_cast<int64_t>(1);
      if (value == "false") return static_cast<int64_t>(0);
      return SqlValue();
  }
  return SqlValue();
}

std::string_view canonical_member(std::string_view record, std::string_view key) {
  CanonicalMembers members(record);
  std::string_view k, v;
  while (members.next(k, v)) {
    if (k == key) return v;
  }
  return std::string_view();
}

Status bind_record_columns(Statement& stmt, int first, std::span<const ColumnSpec> columns,
                           std::string_view record) {
  // A record has a few dozen members at most and a table a dozen columns:
  // one pass over the members finds them all.
  constexpr size_t kMaxColumns = 32;
  std::string_view values[kMaxColumns];
  size_t count = std::min(columns.size(), kMaxColumns);
  CanonicalMembers members(record);
  std::string_view key, value;
  while (members.next(key, value)) {
    for (size_t c = 0; c < count; ++c) {
      std::string_view want = columns[c].json_key;
      // The break gives a member to the first column that names it, so these columns need distinct
      // json_key values.
      if (want.size() == key.size() && want[0] == key[0] && want == key) {
        values[c] = value;
        break;
      }
    }
  }
  for (size_t c = 0; c < columns.size(); ++c) {
    int index = first + static_cast<int>(c);
    // A column past the first 32 has no slot and is looked up with its own walk over the record.
    std::string_view v = c < count ? values[c] : canonical_member(record, columns[c].json_key);
    Status bound = columns[c].kind == ColumnKind::kText && plain_text(v)
                       ? stmt.bind_text_static(index, v.substr(1, v.size() - 2))
                       : stmt.bind_value(index, canonical_to_sql_value(v, columns[c].kind));
    if (!bound.ok()) return bound;
  }
  return Status::Ok();
}

}  // namespace pdv
