// StoreShadow: what this connection last knew the document tables to hold,
// so that a save compares the document with memory instead of reading every
// row back, and a load rebuilds it without parsing every row again.
//
// It is trusted only while the file shows no change since it was taken: no
// commit by another connection (PRAGMA data_version) and no row changed by
// this connection outside the document save (its total count of changes).
// Code that changes the file by other means (the backup interface, copying
// a file over it) calls forget().
#ifndef PDV_STORE_STORE_SHADOW_H_
#define PDV_STORE_STORE_SHADOW_H_

#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "json/canonical_json.h"
#include "store/page_revisions.h"
#include "store/schema.h"
#include "store/sqlite.h"
#include "util/result.h"

namespace pdv {

struct ShadowRow {
  int64_t pos = 0;
  // Exactly the stored data text.
  std::string text;
  // Whether "text" is known to be its own canonical form.
  bool canonical = false;
  // The last save that met this row.
  uint64_t round = 0;
  // Where the row stands in its collection's "order".
  size_t order_index = 0;
};

using ShadowRows = std::unordered_map<std::string, ShadowRow>;
using ShadowEntry = ShadowRows::value_type;

// A collection's stored rows by place, for the change sets, which name
// places: "at[pos]" is the row stored at "pos" when every row holds a pos
// of its own from 0 up ("regular"); "odd" holds the ids a whole save made
// for repeated ones (with "#dup").
struct StoredPlaces {
  std::vector<ShadowEntry*> at;
  std::vector<std::string> odd;
  bool regular = true;
};

// The rows of a read-ahead under way for a shadow (see warm_store_shadow):
// once read through a connection of their own, they wait here for the
// first operation that needs them, which waits for them rather than read
// the whole store a second time beside them.
struct ReadAhead {
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
  // The connection whose shadow holds the rows read; none when they could
  // not be read.
  std::unique_ptr<Connection> reader;
  // The shadow's connection when the read-ahead began.
  int64_t version = 0;
  int64_t changes = 0;
};

struct StoreShadow {
  // One map per collection, in the order of COLLECTION_SPECS.
  std::array<ShadowRows, COLLECTION_SPECS.size()> rows;
  // Each collection's rows in the order of the last save (empty when not
  // known), so that a save meeting them in the same order finds each one
  // next to the one before.
  std::array<std::vector<ShadowEntry*>, COLLECTION_SPECS.size()> order;
  // Each collection's rows by place, once a change set needed them; kept
  // by the change sets, dropped by anything else that moves rows.
  std::array<std::optional<StoredPlaces>, COLLECTION_SPECS.size()> places;
  // The meta table: key to stored value text.
  std::unordered_map<std::string, std::string> meta;
  // Canonical texts of the elements the page sent last, by their source.
  ElementMemo memo;
  // Counts saves, to tell the rows a save did not meet.
  uint64_t round = 0;
  // The revision of the stored document that each page last loaded or
  // stored; none before its first load.
  PageRevisions pages;
  // The read-ahead under way for this shadow, if any: rows read for one
  // connection never reach another that took its place.
  std::shared_ptr<ReadAhead> read_ahead;

  // Runs "body" in a transaction of its own with the shadow made current
  // first (read again when the file may have changed). When the body or
  // the commit fails the shadow is forgotten; otherwise it is taken to
  // mirror the file as the transaction left it, so "body" keeps it so.
  // A read-ahead under way is waited for first, and its rows taken.
  Status transaction(Connection& conn, const std::function<Status()>& body);
  // The same in a read transaction, which holds no write lock: for a
  // connection that only reads (the read-ahead's own).
  Status read_transaction(Connection& conn, const std::function<Status()>& body);
  // Reads every row and the meta table again, inside the caller's
  // transaction; rows whose text did not change stay known canonical.
  Status reload(Connection& conn);
  // Reads the meta table again, inside the caller's transaction.
  Status reload_meta(Connection& conn);
  void forget() {
    loaded_ = false;
    read_ahead.reset();
  }
  // Whether a read-ahead for this shadow is still reading its rows.
  bool reading_ahead() const;
  // Waits for the read-ahead under way, if any, and takes its rows when
  // "conn" shows no change since it began.
  void take_read_ahead(Connection& conn);
  // Takes the rows of "warmed", a shadow read through another connection
  // to the same file, when this one knows none yet and "conn" shows no
  // change since it stood at "version" and "changes": nothing committed by
  // another connection, nothing written by this one.
  void adopt(StoreShadow& warmed, Connection& conn, int64_t version, int64_t changes);
  // Runs "step", a change of this connection's own that leaves every row as
  // it was but can make the file look changed (a switch of journal mode): a
  // shadow that mirrored the file before it still does after it.
  void keep_current_across(Connection& conn, const std::function<void()>& step);
  // The number of stored rows as last known; none when not known.
  std::optional<size_t> known_row_count() const;
  // The page sends back the rows a load gave it, byte for byte: each row's
  // stored text, known canonical, is remembered as its own source, so the
  // first save after a load reads no unchanged row again. A load only notes
  // it; the work after the load's answer or else the next save does it,
  // off the load's way to the screen.
  // A load of the histories' recent part ("whole" false) leaves the work
  // to the next whole save: until the page holds the older part it sends
  // change sets, and the work over every stored row would hold the store
  // from the first sale's save.
  void rows_sent(bool whole = true) {
    rows_sent_ = true;
    sent_whole_ = whole;
  }
  // "every_core": spread the work over the machine's cores (a save waits
  // for it); otherwise it stays on the calling thread.
  void remember_rows_if_sent(bool every_core = true);
  // The work after a load's answer, on the calling thread: for a whole load
  // only.
  void remember_rows_after_load();

 private:
  // Whether the shadow mirrors the file as this connection sees it now.
  Result<bool> current(Connection& conn);
  Status run(Connection& conn, const std::function<Status()>& body, bool write);
  void remember_rows_as_sent(bool every_core);
  bool loaded_ = false;
  bool sent_whole_ = true;
  bool rows_sent_ = false;
  int64_t data_version_ = 0;
  int64_t total_changes_ = 0;
  int64_t seen_version_ = 0;
};

// The shadow that belongs to "conn".
inline StoreShadow& store_shadow(Connection& conn) { return conn.attachment<StoreShadow>(); }

}  // namespace pdv

#endif  // PDV_STORE_STORE_SHADOW_H_
