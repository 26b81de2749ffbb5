// What the two forms of the save share: the PINs carried by operator
// records, the stored values shown to a check, and the save's revision.
#ifndef PDV_STORE_SAVE_PARTS_H_
#define PDV_STORE_SAVE_PARTS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "json/canonical_json.h"
#include "json/json.h"
#include "store/document.h"
#include "store/sqlite.h"
#include "util/result.h"

namespace pdv {

// A PIN carried by an operator record: a plain one still to be hashed, or a
// hash taken over from a backup.
struct PendingPin {
  std::string id;
  std::string plain;
  std::string hash;
};

// Wipes the plain PINs of "pending" when it goes.
struct PendingPinsWipe {
  std::vector<PendingPin>& pending;
  ~PendingPinsWipe();
};

// A stored text parsed; none when it does not parse.
std::optional<Json> parse_stored(std::string_view text);

// Takes "pin" and "pinHash" out of every operator record of "users" and
// collects what they carry. Returns the records' new canonical texts.
std::vector<std::string> take_pins(const CanonicalMember& users,
                                   std::vector<PendingPin>& pending);

// A root member a save set (a value) or removed (none), applied to the
// shadow once the save has committed.
struct MetaEdit {
  std::string key;
  std::optional<std::string> value;
};

// Puts "edits" into "meta", the shadow's root member texts.
void apply_meta_edits(std::unordered_map<std::string, std::string>& meta,
                      std::vector<MetaEdit>& edits);

// Stands in for every record shown to a check that reads none.
const std::optional<Json>& stand_in();

// Runs "sql" on a meta row: ?1 the key and, when given, ?2 its value.
Status run_meta(Connection& conn, const char* sql, const std::string& key,
                const std::string* value);

// "'key'", as the save's texts name a member.
std::string in_quotes(std::string_view key);

// Stores the pending PINs whose hash changed, each shown to "check" first,
// and drops the PINs of operators that are gone.
Status write_pins(Connection& conn, std::vector<PendingPin>& pending, const SaveCheck& check);

// The count of saves that changed the stored document: 0 before the first.
// Kept beside the document, in kv, so that it is no member of it.
Result<int64_t> stored_revision(Connection& conn);
// Counts one more change of the document, inside the caller's transaction.
Status bump_revision(Connection& conn);

}  // namespace pdv

#endif  // PDV_STORE_SAVE_PARTS_H_
