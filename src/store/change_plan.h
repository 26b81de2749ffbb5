// Where a change set's records go among the stored rows of one collection:
// each record put is matched with the stored row the whole-document save
// would give it, by its place first and by its id only when it moved, and
// every stored row the set leaves out must be one it names as deleted.
#ifndef PDV_STORE_CHANGE_PLAN_H_
#define PDV_STORE_CHANGE_PLAN_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.h"
#include "store/schema.h"
#include "store/store_shadow.h"
#include "util/result.h"

namespace pdv {

// A list's part of the change set's layout, as the page sent it: the
// length "n" of the whole list after the change, the list index of each
// record put ("at", in the order of the records) and the ids deleted.
struct ListLayout {
  int64_t n = 0;
  std::vector<int64_t> at;
  std::vector<std::string> del;
};

// kOutOfStepText for the collection "key", with why.
Error out_of_step(std::string_view key, std::string_view why);

// Reads the layout of every collection (none where the layout names none
// of its members), before any record is read: an index out of the list or
// given twice, a deletion named twice or a member of the wrong kind fails
// with kOutOfStepText, a list longer than kMaxListRecords with
// kChangeTooLargeText.
Result<std::vector<std::optional<ListLayout>>> read_list_layouts(const Json& layout);

struct PlacedRecord {
  // The record's index in the list and its stored place.
  int64_t index = 0;
  int64_t pos = 0;
  std::string_view text;
  // The page's name for it: its id, or "__row{index}" without one.
  std::string key;
  // The stored row it rewrites; null for a new row, stored as "key".
  ShadowEntry* row = nullptr;
};

struct ListChange {
  // In list order.
  std::vector<PlacedRecord> puts;
  // The stored rows that go, in stored order.
  std::vector<ShadowEntry*> gone;
};

// Matches "texts" (the canonical records put, in the order of
// "layout.at") with the rows of "stored", whose places "places" keeps
// (found first when unknown). Fails with kOutOfStepText (and the
// collection) when the set does not lead from the stored rows to a list
// that a whole save of the page's list would store the same way: a place
// left empty or filled twice, a record kept in two places, a stored row
// left out without its deletion or a deletion of a row that stays, and any
// move among records whose ids repeat (the whole save numbers those by
// their index).
Result<ListChange> plan_list_change(const CollectionSpec& spec, ShadowRows& stored,
                                    std::optional<StoredPlaces>& places, const ListLayout& layout,
                                    const std::vector<std::string>& texts);

// Brings "places" up to date with a committed change of "stored" to a
// list of "n" rows: "written" the ids of the rows written (now in
// "stored"), "gone" the ids erased (no longer in "stored").
void update_places(std::optional<StoredPlaces>& places, ShadowRows& stored, int64_t n,
                   const std::vector<std::string>& written, const std::vector<std::string>& gone);

}  // namespace pdv

#endif  // PDV_STORE_CHANGE_PLAN_H_
