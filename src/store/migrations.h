// The version steps that bring a database up to SCHEMA_VERSION.
#ifndef PDV_STORE_MIGRATIONS_H_
#define PDV_STORE_MIGRATIONS_H_

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.h"
#include "util/result.h"

namespace pdv {

class Connection;

// Told a text for the error log once a step is done: what the legacy move
// left out, and where it is kept.
using MigrationNote = std::function<void(const std::string& text)>;

// Reads "PRAGMA user_version" and runs the missing steps in order; each
// step advances the version only once it has succeeded. Fails with the
// failing step's text.
Status run_version_steps(Connection& conn, const std::filesystem::path& backups_dir,
                         const MigrationNote& note = {});

// What a legacy move did: "copy" is the copy of the legacy text (empty
// when there was nothing to move); "left_out" names the elements that are
// no records ("'sales'[2]", "'products'.x", or a whole "'clients'" that is
// neither list nor object).
struct LegacyMove {
  std::vector<std::string> left_out;
  std::filesystem::path copy;
};

// Version 0 to 1: moves a legacy document kept whole in kv "main" into the
// tables, keeping one copy in "backups_dir" (a copy of the same text from
// an earlier try is used again) and verifying it. Elements of a collection
// that are not records stay out of the tables and are named; a collection
// written as an object moves its values. Once verified, the kept legacy
// row and the copy lose their plain PINs (the hashes are in user_secrets
// by then). A mismatch wipes the tables and keeps "main".
Result<LegacyMove> migrate_legacy_kv(Connection& conn, const std::filesystem::path& backups_dir);

// The legacy text as the verification compares it: none when it does not
// parse or its root is not an object; missing or null collections become
// empty lists; operator records lose "pin" and "pinHash".
std::optional<Json> normalize_for_compare(std::string_view text);

// Both texts normalise and the values are strictly equal (1 and 1.0 differ).
bool documents_equal(std::string_view a, std::string_view b);

// Version 1 to 2: moves PINs out of the operator rows into user_secrets.
Status migrate_pins_to_user_secrets(Connection& conn);

}  // namespace pdv

#endif  // PDV_STORE_MIGRATIONS_H_
