// The business document as a whole: the load from the tables, the
// diff-based save with a check per change, the wipe and the replace-all.
#ifndef PDV_STORE_DOCUMENT_H_
#define PDV_STORE_DOCUMENT_H_

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "json/json.h"
#include "store/schema.h"
#include "store/sqlite.h"
#include "util/result.h"

namespace pdv {

class Db;

// Shown every change before it is written: "key" is a collection's document
// key, "meta:" + a root member's key, or "userSecrets"; "old_value" is the
// stored value (none for an insert or a stored text that does not parse);
// "new_value" the value being saved (none for a deletion). A refusal's text
// ends the save.
using SaveCheck = std::function<Status(const std::string& key,
                                       const std::optional<Json>& old_value,
                                       const std::optional<Json>& new_value)>;

// What a check looks at. kValues: the records themselves. kKindsOnly: only
// the key and whether it is an insert, a change or a deletion; such a check
// is shown an empty object in place of each row's record (old and new), and
// the save then never parses its rows.
enum class CheckReads { kValues, kKindsOnly };

// The check that allows everything (it reads nothing): imports, restores, the migration.
Status allow_all(const std::string& key, const std::optional<Json>& old_value,
                 const std::optional<Json>& new_value);

// The whole document as canonical text, "" when no document was ever saved
// (no row in the meta table nor in any collection table). Operator records lose "pin" and
// "pinHash". A stored text that is not JSON fails the read with the parser's text.
Result<std::string> read_document(Connection& conn);

// The members of read_recent_document's answer: the document, how many
// older records of each history it left out, and the older sales the
// first screen reads with the recent ones: {"sales":[...]}, those
// cancelled from the cut on and those a recent sale returns goods of.
inline constexpr char kHistoryDocumentKey[] = "document";
inline constexpr char kHistoryOlderKey[] = "historyOlder";
inline constexpr char kHistoryLinkedKey[] = "historyLinked";

// Refuses (kInvalid) a slice that the stored history does not hold, or of
// a list that is no history.
inline constexpr char kHistoryRangeText[] = "Trecho do histórico fora dos limites";

// {"document":D,"historyLinked":L,"historyOlder":K}: D is read_document's
// text, but its histories "sales" and "stockMoves" hold only their records
// from the first whose "at" is a number from "recent_from" on (every
// record after it follows, whatever its "at"; none when no record is
// recent); K gives how many each left out, {"sales":K1,"stockMoves":K2},
// and L the older sales the first screen still reads. The note stands
// beside the document, so that no member of the document (which may hold
// any name) is ever taken for it. "" when no document was ever saved.
Result<std::string> read_recent_document(Connection& conn, int64_t recent_from);

// The JSON array text of the records of the history "key" ("sales" or
// "stockMoves") at the stored-order indexes ["from", "to"), each byte for
// byte as read_document gives it. Fails with kStaleSaveText (kDenied) when
// the stored revision is not the one the page "page" (its token, "" for a
// caller that sends none) last loaded or stored (the indexes would not
// mean what the page believes), with kHistoryRangeText when "key" is no
// history or the slice is not within the list. Changes nothing, the
// page's revision included.
Result<std::string> read_history_slice(Connection& conn, std::string_view key, size_t from,
                                       size_t to, std::string_view page = {});

// The stored document in its backup form, as export_document_with_pins
// would make it from read_document's text, without reading that text
// again: every operator record carries the PIN hash this host keeps for it.
// "" when no document was ever saved.
Result<std::string> read_document_with_pins(Connection& conn);

// Reads every row into this connection's shadow and puts each collection
// in its stored order, as a load does, without making the document's text;
// in a read transaction, which keeps no other connection from writing.
// "hold", when given, runs inside it once the rows are read.
Status prepare_shadow(Connection& conn, const std::function<void()>& hold = nullptr);

// Whether the stored data can be read: read_document under the lock, the
// document thrown away.
Status db_readable(Db& db);

// What stands between the page and the stored data. kDamaged: the file is
// no sound database or holds a record that is not JSON, and only a
// recovery helps. kUnreachable: it cannot be used now (no connection after
// a failed set-up, a lock, no right to write, a failing disk), and nothing
// must replace it.
enum class StoreReach { kReadable, kDamaged, kUnreachable };
StoreReach store_reach(Db& db);

// The backup form of "text": every operator record loses "pin" and
// "pinHash", then gets "pinHash" from user_secrets when one is stored.
Result<std::string> export_document_with_pins(Connection& conn, std::string_view text);

// Compares "text" with the stored rows and writes what differs, in one
// transaction, calling "check" for every insert, change and deletion. The
// first refusal or error rolls everything back and is returned.
// "hooks", when given, run inside the save's transaction: "before" ahead of
// any write, "after" behind the last; a failure of either cancels the save.
struct SaveHooks {
  std::function<Status()> before;
  std::function<Status()> after;
};
Status write_document(Connection& conn, std::string_view text, const SaveCheck& check,
                      CheckReads reads = CheckReads::kValues, const SaveHooks* hooks = nullptr);

// Deletes every business row, meta, user_secrets and the recovery key, in
// one transaction. The legacy kv table stays.
Status wipe_store(Connection& conn);

// Wipes the store and, for a non-blank "text", writes it with allow_all,
// all in one transaction: a bad document leaves the store as it was.
Status replace_document(Db& db, const std::optional<std::string>& text);

// The column value of "value" (none when the member is missing) for a
// column of "kind".
SqlValue json_to_sql_value(const Json* value, ColumnKind kind);

// "?first, ?first+1, ..." for "count" parameters.
std::string sql_placeholders(int first, int count);

// Internal steps shared by the store's callers; each runs inside the
// caller's transaction.
Status write_document_body(Connection& conn, std::string_view text, const SaveCheck& check,
                           CheckReads reads);
Status wipe_tables(Connection& conn);

// Runs "body" between BEGIN IMMEDIATE (the write lock taken first) and
// COMMIT; rolls back when it fails.
Status in_transaction(Connection& conn, const std::function<Status()>& body);
// The same between BEGIN DEFERRED and COMMIT, for a body that only reads:
// it sees one state of the file and keeps no other connection from writing.
Status in_read_transaction(Connection& conn, const std::function<Status()>& body);

}  // namespace pdv

#endif  // PDV_STORE_DOCUMENT_H_
