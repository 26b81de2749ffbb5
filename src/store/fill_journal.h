// FillJournal: a whole document stored into a store that holds little of it
// is written under a rollback journal instead of the write-ahead log. The
// new pages lie past the end of the file as it stood, so they are written
// once, into the file, and the journal holds only the few pages that were
// there: the log would take them all, then copy them again at its
// checkpoint. Both are atomic and durable alike; the store is in WAL mode
// again once the save ends.
#ifndef PDV_STORE_FILL_JOURNAL_H_
#define PDV_STORE_FILL_JOURNAL_H_

#include <cstddef>

#include "store/sqlite.h"
#include "util/result.h"

namespace pdv {

// Documents from this size on are worth the switch, into a store holding
// fewer rows than one per kFillBytesPerStoredRow bytes of the document (a
// save of the stored document itself has one per hundred bytes or so).
inline constexpr size_t kFillJournalBytes = size_t{4} << 20;
inline constexpr size_t kFillBytesPerStoredRow = 1024;

// Whether the store holds fewer than "limit" rows in its collection tables,
// counted up to that limit (so a large store costs no full count).
Result<bool> holds_fewer_rows(Connection& conn, size_t limit);

class FillJournal {
 public:
  // Leaves WAL mode when "filling" and nothing else has the file open; any
  // switch that cannot be made leaves the mode as it is, and the save runs
  // in WAL as any other. A store left out of WAL by an earlier fill (its
  // switch back failed) is put back first.
  FillJournal(Connection& conn, bool filling);
  ~FillJournal();
  FillJournal(const FillJournal&) = delete;
  FillJournal& operator=(const FillJournal&) = delete;

  // Whether the save runs under the rollback journal.
  bool switched() const { return switched_; }
  // Back to WAL once the save has ended (the destructor does it otherwise).
  void end();

 private:
  Connection& conn_;
  bool switched_ = false;
};

}  // namespace pdv

#endif  // PDV_STORE_FILL_JOURNAL_H_
