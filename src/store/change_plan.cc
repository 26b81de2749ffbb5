/*
 * Works out, without writing anything, which stored rows a page's partial save rewrites, adds or
 * drops. read_list_layouts checks the shape of the layout first; plan_list_change then pairs each
 * record with a row and refuses a set that does not add up. The plan points into the stored rows
 * and the caller's texts, so both must stay unchanged while it is used. After the commit,
 * update_places patches the cached places so that the next plan need not scan the collection.
 */
#include "store/change_plan.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "json/canonical_json.h"
#include "store/change_write.h"
#include "store/save_parts.h"

namespace pdv {
namespace {

// Marks a stored id that was numbered as a repeat; repeat_id finds it anywhere in the id.
constexpr std::string_view kRepeatMark = "#dup";

bool repeat_id(std::string_view id) { return id.find(kRepeatMark) != std::string_view::npos; }

// Indexes the rows by place. With m rows and m slots, no place out of range and none taken twice
// means that 0 to m-1 are all filled; places 0, 1 and 3 among three rows are not regular. The
// slots point into "stored".
StoredPlaces find_places(ShadowRows& stored) {
  StoredPlaces places;
  const size_t m = stored.size();
  places.at.assign(m, nullptr);
  for (ShadowEntry& entry : stored) {
    const int64_t pos = entry.second.pos;
    if (pos < 0 || static_cast<size_t>(pos) >= m || places.at[pos] != nullptr) {
      places.regular = false;
    } else {
      places.at[pos] = &entry;
    }
    if (repeat_id(entry.first)) places.odd.push_back(entry.first);
  }
  return places;
}

// The page's name for a stored row: its id, but for a row numbered as a
// repeat, the id its record holds.
std::string page_key(const ShadowEntry& entry) {
  // A row stored as a#dup1 whose record holds the id "a" is "a" to the page. If the record can't
  // be read or has no usable id, the stored id stands.
  if (!repeat_id(entry.first)) return entry.first;
  Result<Json> record = parse_json(entry.second.text);
  if (record.ok() && record.value().is_object()) {
    auto id = record.value().find("id");
    if (id != record.value().end() && id->is_string() && !id->get<std::string>().empty()) {
      return id->get<std::string>();
    }
  }
  return entry.first;
}

// Needs "n" even when the page sent only positions or deletions, since those are checked against
// the length. The unsigned test also refuses negative and fractional numbers.
Result<ListLayout> read_one(const Json& layout, std::string_view key) {
  auto member = [&](const char* name) -> const Json* {
    auto group = layout.find(name);
    if (group == layout.end() || !group->is_object()) return nullptr;
    auto found = group->find(std::string(key));
    return found == group->end() ? nullptr : &*found;
  };
  const Json* n = member("n");
  const Json* at = member("at");
  const Json* del = member("del");
  ListLayout out;
  if (n == nullptr || !n->is_number_unsigned()) return out_of_step(key, "sem tamanho");
  const uint64_t length = n->get<uint64_t>();
  // Checked before anything is reserved, so a huge length costs no memory.
  if (length > kMaxListRecords) {
    return Error::Invalid(std::string(kChangeTooLargeText) + ": " + in_quotes(key) + " teria " +
                          std::to_string(length) + " registros (no máximo " +
                          std::to_string(kMaxListRecords) + "). Nada foi salvo.");
  }
  out.n = static_cast<int64_t>(length);
  if (at != nullptr) {
    if (!at->is_array() || at->size() > length) return out_of_step(key, "posições");
    out.at.reserve(at->size());
    for (const Json& index : *at) {
      if (!index.is_number_unsigned() || index.get<uint64_t>() >= length) {
        return out_of_step(key, "posição fora da lista");
      }
      out.at.push_back(index.get<int64_t>());
    }
    // Sorts a copy: out.at must keep its order, because its i-th index belongs to the i-th record
    // put.
    std::vector<int64_t> sorted = out.at;
    std::sort(sorted.begin(), sorted.end());
    auto twice = std::adjacent_find(sorted.begin(), sorted.end());
    if (twice != sorted.end()) return out_of_step(key, "dois registros na posição " + std::to_string(*twice));
  }
  if (del != nullptr) {
    if (!del->is_array()) return out_of_step(key, "exclusões");
    std::unordered_set<std::string> named;
    for (const Json& id : *del) {
      if (!id.is_string()) return out_of_step(key, "exclusões");
      if (!named.insert(id.get<std::string>()).second) {
        return out_of_step(key, "exclusão repetida " + id.get<std::string>());
      }
      out.del.push_back(id.get<std::string>());
    }
  }
  return out;
}

}  // namespace

Error out_of_step(std::string_view key, std::string_view why) {
  return Error::Invalid(std::string(kOutOfStepText) + " em " + in_quotes(key) + ": " +
                        std::string(why));
}

// The result runs parallel to COLLECTION_SPECS. A collection found in any one of the three groups
// counts as named, so one with deletions but no length fails in read_one instead of being skipped.
Result<std::vector<std::optional<ListLayout>>> read_list_layouts(const Json& layout) {
  std::vector<std::optional<ListLayout>> lists(COLLECTION_SPECS.size());
  for (size_t c = 0; c < COLLECTION_SPECS.size(); ++c) {
    const std::string key(COLLECTION_SPECS[c].doc_key);
    bool named = false;
    for (const char* group : {"n", "at", "del"}) {
      auto g = layout.find(group);
      if (g != layout.end() && g->is_object() && g->contains(key)) named = true;
    }
    if (!named) continue;
    Result<ListLayout> one = read_one(layout, key);
    if (!one.ok()) return one.error();
    lists[c] = std::move(one).value();
  }
  return lists;
}

// Goes in four steps: give each record its place and key, pair it with a stored row, collect the
// rows nobody claims, and compare these with the deletions. Positions must already be distinct and
// below n, as read_one ensures.
Result<ListChange> plan_list_change(const CollectionSpec& spec, ShadowRows& stored,
                                    std::optional<StoredPlaces>& places, const ListLayout& layout,
                                    const std::vector<std::string>& texts) {
  const std::string_view key = spec.doc_key;
  if (texts.size() != layout.at.size()) return out_of_step(key, "posições");
  if (!places) places = find_places(stored);
  if (!places->regular) return out_of_step(key, "os registros guardados não estão em sequência");
  const int64_t m = static_cast<int64_t>(stored.size());
  const int64_t n = layout.n;
  // Ids the store holds more than once: the whole save names all but the
  // first by their index, so such records keep their places.
  std::unordered_set<std::string> repeated;
  for (const std::string& id : places->odd) {
    auto found = stored.find(id);
    if (found != stored.end()) repeated.insert(page_key(*found));
  }
  const bool odd = !places->odd.empty();
  // A reversed list changes every index when it grows: place 2 is index 0 of 3 records but index 1
  // of 4. Ids numbered by index would then no longer match.
  if (odd && spec.reversed && n != m) return out_of_step(key, "ids repetidos numa lista que muda de tamanho");

  ListChange change;
  change.puts.resize(texts.size());
  std::unordered_map<int64_t, size_t> put_at;
  std::unordered_set<std::string> keys;
  int64_t past_end = 0;
  for (size_t i = 0; i < texts.size(); ++i) {
    PlacedRecord& put = change.puts[i];
    put.index = layout.at[i];
    // In a reversed list a new first record takes the last place: with n = 4, index 0 goes to
    // place 3 and the three stored rows stay put.
    put.pos = spec.reversed ? n - 1 - put.index : put.index;
    put.text = texts[i];
    if (put.text.empty() || put.text[0] != '{') {
      return Error::Invalid(in_quotes(key) + "[" + std::to_string(put.index) + "] deveria ser um objeto");
    }
    std::optional<std::string> given = canonical_string_member(put.text, "id");
    put.key = given && !given->empty() ? *given : "__row" + std::to_string(put.index);
    if (!keys.insert(put.key).second) return out_of_step(key, "id repetido " + put.key);
    put_at.emplace(put.pos, i);
    if (put.pos >= m) ++past_end;
  }
  // Every place past the stored rows is filled by a record put.
  if (past_end != std::max<int64_t>(0, n - m)) {
    return out_of_step(key, std::to_string(n) + " registros, " + std::to_string(m) + " guardados");
  }
  std::unordered_set<const ShadowEntry*> targets;
  for (PlacedRecord& put : change.puts) {
    ShadowEntry* here = put.pos < m ? places->at[put.pos] : nullptr;
    if (here != nullptr && page_key(*here) == put.key) {
      put.row = here;
    } else {
      // With repeated ids a lookup by id can't tell which row is meant, so a record that misses
      // its place is refused.
      if (odd && (repeat_id(put.key) || repeated.count(put.key) != 0)) {
        return out_of_step(key, "id repetido guardado " + put.key);
      }
      auto found = stored.find(put.key);
      if (found != stored.end()) {
        // A record that moves leaves a place that another takes, or that
        // the list no longer reaches.
        const int64_t from = found->second.pos;
        if (from < n && put_at.count(from) == 0) {
          return out_of_step(key, "id " + put.key + " já guardado em outra posição");
        }
        put.row = &*found;
      }
    }
    // Two records may reach one row, one by place and the other by id; a row can be rewritten only
    // once.
    if (put.row != nullptr && !targets.insert(put.row).second) {
      return out_of_step(key, "id repetido " + put.key);
    }
  }
  // A row goes when a record takes its place and no record claims the row itself. Swapping "a" and
  // "b" claims both, so neither goes.
  for (const PlacedRecord& put : change.puts) {
    if (put.pos >= m) continue;
    ShadowEntry* here = places->at[put.pos];
    if (targets.count(here) == 0) change.gone.push_back(here);
  }
  // Rows past the new end go too, unless a record moved them further up.
  for (int64_t q = n; q < m; ++q) {
    if (targets.count(places->at[q]) == 0) change.gone.push_back(places->at[q]);
  }
  std::sort(change.gone.begin(), change.gone.end(), [](const ShadowEntry* a, const ShadowEntry* b) {
    return a->second.pos < b->second.pos;
  });
  // The rows that go are exactly those the page deletes.
  std::unordered_map<std::string, int> named;
  for (const std::string& id : layout.del) named.emplace(id, 1);
  for (const ShadowEntry* row : change.gone) {
    std::string name = odd ? page_key(*row) : row->first;
    if (odd && repeated.count(row->first) != 0) {
      return out_of_step(key, "id repetido guardado " + row->first);
    }
    auto found = named.find(name);
    if (found == named.end() || found->second == 0) {
      return out_of_step(key, "o registro " + name + " sairia sem ser excluído");
    }
    --found->second;
  }
  // A count still at 1 means that no leaving row matched, which also catches an id the store never
  // held.
  for (const std::string& id : layout.del) {
    if (named[id] != 0) return out_of_step(key, "exclusão de " + id + ", que fica");
  }
  std::sort(change.puts.begin(), change.puts.end(),
            [](const PlacedRecord& a, const PlacedRecord& b) { return a.index < b.index; });
  return change;
}

// Must run after the rows have been changed in "stored", since it takes the new places from there.
// The cost follows the size of the change, not of the list.
void update_places(std::optional<StoredPlaces>& places, ShadowRows& stored, int64_t n,
                   const std::vector<std::string>& written, const std::vector<std::string>& gone) {
  if (!places) return;
  // Shrinking drops the slots past the end; the empty slots gained by growing are filled by the
  // written rows below.
  places->at.resize(static_cast<size_t>(n), nullptr);
  for (const std::string& id : written) {
    auto found = stored.find(id);
    if (found == stored.end() || found->second.pos < 0 || found->second.pos >= n) {
      // A cache that disagrees with the rows is dropped, and the next plan builds it again.
      places.reset();
      return;
    }
    places->at[found->second.pos] = &*found;
  }
  if (gone.empty() || places->odd.empty()) return;
  std::unordered_set<std::string> erased(gone.begin(), gone.end());
  std::erase_if(places->odd, [&](const std::string& id) { return erased.count(id) != 0; });
}

}  // namespace pdv
