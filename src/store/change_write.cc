/*
 * Saves what a page sends, either as a change set or as a whole document, provided the page
 * started from the revision now stored. A change set is checked for shape and size, parsed, and
 * written in one transaction: collections first, then meta values, then PINs. What was written is
 * gathered in Changes and reaches the in-memory shadow only after the commit, so a failed save
 * leaves the shadow's rows matching the database. Each successful save notes the new revision for
 * its page; a page must have a noted revision, as from note_page_loaded, before it can save.
 */
#include "store/change_write.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "json/canonical_json.h"
#include "store/change_plan.h"
#include "store/row_writer.h"
#include "store/save_parts.h"
#include "store/store_shadow.h"

namespace pdv {
namespace {

// A row the change set wrote or deleted, applied to the shadow once the
// save has committed.
struct ChangedRow {
  size_t collection;
  std::string id;
  // Not used for an erased row, and neither is the text: write_rows leaves them 0 and empty.
  int64_t pos;
  std::string text;
  bool erase;
};

// A list's new length and the rows the change set wrote and erased in it.
struct ListEdit {
  size_t collection;
  int64_t n;
  std::vector<std::string> written;
  std::vector<std::string> gone;
};

struct Changes {
  std::vector<ChangedRow> rows;
  std::vector<ListEdit> lists;
  std::vector<MetaEdit> meta;
  // Leaves "lists" out, because write_rows adds an edit for each collection with a layout even
  // when no row differs.
  bool any() const { return !rows.empty() || !meta.empty(); }
};

// Holds a reference, so the check must outlive the set; write_all builds it for the length of one
// call.
struct CheckSet {
  const SaveCheck& check;
  CheckReads reads;
};

// The largest part of a change set's text, found without reading it as
// JSON: a root member's value, or each element of a root list.
struct LargestPart {
  size_t bytes = 0;
  std::string_view key;
};

// One pass that tracks only strings and nesting depth, so an oversized part is found before the
// costly parse. Root members are at depth 1 and elements of a root list at depth 2. In
// {"a":[12,345],"b":"x"} the parts measure 2, 3 and 3 bytes; the result is 3 bytes under "a",
// since a tie keeps the earlier part.
LargestPart largest_part(std::string_view t) {
  LargestPart out;
  std::string_view key;
  int depth = 0;
  bool in_string = false;
  bool key_next = true;
  size_t key_start = 0;
  bool reading_key = false;
  bool in_list = false;
  size_t start = 0;
  auto note = [&](size_t end) {
    if (end > start && end - start > out.bytes) out = {end - start, key};
  };
  for (size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    if (in_string) {
      if (c == '\\') {
        // Skips the escaped character, so that \" does not end the string.
        ++i;
      } else if (c == '"') {
        in_string = false;
        if (reading_key) key = t.substr(key_start, i - key_start);
        reading_key = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        in_string = true;
        // Only the first string after the opening brace or a comma at depth 1 is a key; a string
        // value there must not replace it.
        if (depth == 1 && key_next) {
          key_next = false;
          reading_key = true;
          key_start = i + 1;
        }
        break;
      case ':':
        if (depth == 1) start = i + 1;
        break;
      case '{':
      case '[':
        if (depth == 1) in_list = c == '[';
        // The first element starts right after the bracket and replaces the start set at the
        // colon, so the list as a whole is never measured.
        if (++depth == 2 && in_list) start = i + 1;
        break;
      case '}':
      case ']':
        if (depth == 2 && in_list) note(i);
        if (--depth == 0 && !in_list) note(i);
        break;
      case ',':
        if (depth == 1) {
          // A list has already noted its elements, the last one at its closing bracket.
          if (!in_list) note(i);
          in_list = false;
          key_next = true;
        } else if (depth == 2 && in_list) {
          note(i);
          start = i + 1;
        }
        break;
      default:
        break;
    }
  }
  return out;
}

// Rounds up, so a part just over a limit does not read as equal to it: 1048577 bytes give 2 MB.
std::string megabytes(size_t bytes) { return std::to_string((bytes + (size_t{1} << 20) - 1) >> 20) + " MB"; }

Status show(const SaveCheck& check, CheckReads reads, const std::string& key,
            const std::string* stored, const std::string* text) {
  if (reads == CheckReads::kKindsOnly) {
    return check(key, stored != nullptr ? stand_in() : std::nullopt,
                 text != nullptr ? stand_in() : std::nullopt);
  }
  std::optional<Json> old_value = stored != nullptr ? parse_stored(*stored) : std::nullopt;
  std::optional<Json> new_value = text != nullptr ? parse_stored(*text) : std::nullopt;
  return check(key, old_value, new_value);
}

// One collection's puts and deletions. "texts" holds the canonical texts
// of the records put (operator records without their PIN members).
Status write_rows(Connection& conn, size_t c, const std::vector<std::string>& texts,
                  const std::optional<ListLayout>& layout, const CheckSet& set, StoreShadow& shadow,
                  Changes& changes) {
  const CollectionSpec& spec = COLLECTION_SPECS[c];
  const std::string key(spec.doc_key);
  // Without a layout there is no way to place a record, so the collection must bring none and then
  // stays untouched.
  if (!layout) {
    if (texts.empty()) return Status::Ok();
    return out_of_step(key, "sem tamanho");
  }
  ShadowRows& stored = shadow.rows[c];
  Result<ListChange> planned = plan_list_change(spec, stored, shadow.places[c], *layout, texts);
  if (!planned.ok()) return planned.error();
  ListChange& plan = planned.value();
  RowWriter writer(conn, spec, stored.empty());
  ListEdit edit{c, layout->n, {}, {}};
  for (PlacedRecord& put : plan.puts) {
    const std::string* before = put.row != nullptr ? &put.row->second.text : nullptr;
    // A record equal in text and place costs no write, and if nothing else differs the revision is
    // not raised.
    if (before != nullptr && *before == put.text && put.row->second.pos == put.pos) continue;
    const std::string text(put.text);
    // A row that only changes place is written without asking the check, as its content is the
    // same.
    if (before == nullptr || *before != text) {
      Status ok = show(set.check, set.reads, key, before, &text);
      if (!ok.ok()) return ok;
    }
    // A matched row keeps its stored id, which for a numbered repeat differs from the page's key.
    std::string id = put.row != nullptr ? put.row->first : std::move(put.key);
    Status written = writer.write(id, put.pos, text, before != nullptr);
    if (!written.ok()) return written;
    // Copied here before the next line moves the id away.
    edit.written.push_back(id);
    changes.rows.push_back({c, std::move(id), put.pos, text, false});
  }
  // Deletions pass the check as well, with no new value. The shadow row itself stays until
  // apply_changes, so the plan's pointers hold throughout.
  for (ShadowEntry* row : plan.gone) {
    Status ok = show(set.check, set.reads, key, &row->second.text, nullptr);
    if (!ok.ok()) return ok;
    Status erased = writer.erase(row->first);
    if (!erased.ok()) return erased;
    edit.gone.push_back(row->first);
    changes.rows.push_back({c, row->first, 0, std::string(), true});
  }
  changes.lists.push_back(std::move(edit));
  return Status::Ok();
}

// Writes the root members that are not collections, then deletes the keys in "metaDel". The check
// sees them as "meta:" plus the key. The shadow is only read here; the edits wait for the commit.
Status write_meta_changes(Connection& conn, const CanonicalDocument& doc, const Json& layout,
                          const SaveCheck& check, const StoreShadow& shadow, Changes& changes) {
  for (const CanonicalMember& m : doc.members) {
    if (is_collection_key(m.key)) continue;
    std::string value = m.value_text();
    auto found = shadow.meta.find(m.key);
    if (found != shadow.meta.end() && found->second == value) continue;
    std::optional<Json> old_value;
    if (found != shadow.meta.end()) old_value = parse_stored(found->second);
    Status ok = check("meta:" + m.key, old_value, parse_stored(value));
    if (!ok.ok()) return ok;
    Status put =
        run_meta(conn, "INSERT OR REPLACE INTO meta (key, value) VALUES (?1, ?2)", m.key, &value);
    if (!put.ok()) return put;
    changes.meta.push_back({m.key, std::move(value)});
  }
  auto gone = layout.find("metaDel");
  if (gone == layout.end()) return Status::Ok();
  if (!gone->is_array()) return out_of_step("metaDel", "exclusões");
  std::vector<std::string> keys;
  for (const Json& k : *gone) {
    if (!k.is_string()) return out_of_step("metaDel", "exclusões");
    const std::string& key = k.get_ref<const std::string&>();
    // A key the same set also puts is not deleted, and a collection can't be dropped this way.
    if (!is_collection_key(key) && doc.find(key) == nullptr) keys.push_back(key);
  }
  std::sort(keys.begin(), keys.end());
  // The shadow still holds a key after its deletion, so one named twice would be checked and
  // deleted twice.
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  for (const std::string& key : keys) {
    auto found = shadow.meta.find(key);
    if (found == shadow.meta.end()) continue;
    Status ok = check("meta:" + key, parse_stored(found->second), std::nullopt);
    if (!ok.ok()) return ok;
    Status del = run_meta(conn, "DELETE FROM meta WHERE key = ?1", key, nullptr);
    if (!del.ok()) return del;
    changes.meta.push_back({key, std::nullopt});
  }
  return Status::Ok();
}

// The canonical texts of the records of "member"; operator records lose
// their PIN members, which join "pending".
Result<std::vector<std::string>> put_texts(const CanonicalMember* member, std::string_view key,
                                           std::vector<PendingPin>& pending) {
  std::vector<std::string> texts;
  if (member == nullptr) return texts;
  if (!member->is_array) return Error::Invalid(in_quotes(key) + " deveria ser uma lista");
  // Operator records take another path: take_pins gives their texts without the PINs and queues
  // those for write_pins.
  if (key == "users") return take_pins(*member, pending);
  texts.reserve(member->element_count());
  for (size_t i = 0; i < member->element_count(); ++i) texts.emplace_back(member->element(i));
  return texts;
}

Status write_all(Connection& conn, const CanonicalDocument& doc, const Json& layout,
                 const std::vector<std::optional<ListLayout>>& lists, const SaveCheck& check,
                 CheckReads reads, StoreShadow& shadow, Changes& changes) {
  std::vector<PendingPin> pending;
  // Declared after "pending" and therefore destroyed first, on every return, while the vector
  // still exists.
  PendingPinsWipe wipe{pending};
  const CheckSet set{check, reads};
  for (size_t c = 0; c < COLLECTION_SPECS.size(); ++c) {
    std::string_view key = COLLECTION_SPECS[c].doc_key;
    Result<std::vector<std::string>> texts = put_texts(doc.find(key), key, pending);
    if (!texts.ok()) return texts.error();
    Status rows = write_rows(conn, c, texts.value(), lists[c], set, shadow, changes);
    if (!rows.ok()) return rows;
  }
  Status meta = write_meta_changes(conn, doc, layout, check, shadow, changes);
  if (!meta.ok()) return meta;
  Status pins = write_pins(conn, pending, check);
  // Without a changed row or meta value the save ends here with the result of the PINs, and
  // bump_revision is not called.
  if (!pins.ok() || !changes.any()) return pins;
  return bump_revision(conn);
}

// Must run only after the commit. Rows come before lists, because update_places looks up the
// written ids in the updated rows.
void apply_changes(StoreShadow& shadow, Changes& changes) {
  for (ChangedRow& row : changes.rows) {
    ShadowRows& rows = shadow.rows[row.collection];
    // The order of the last whole save no longer holds, and an erased row
    // would leave it pointing nowhere.
    shadow.order[row.collection].clear();
    if (row.erase) {
      rows.erase(row.id);
      continue;
    }
    rows[row.id] = ShadowRow{row.pos, std::move(row.text), true, shadow.round, 0};
  }
  for (const ListEdit& list : changes.lists) {
    update_places(shadow.places[list.collection], shadow.rows[list.collection], list.n,
                  list.written, list.gone);
  }
  apply_meta_edits(shadow.meta, changes.meta);
}

}  // namespace

// Compares the revision noted for the page with the stored one. A page with none noted is refused
// like a stale one, as nothing shows what it was built on.
Status page_base_current(Connection& conn, std::string_view page) {
  Result<int64_t> stored = stored_revision(conn);
  if (!stored.ok()) return stored.error();
  const std::optional<int64_t> base = store_shadow(conn).pages.of(page);
  if (!base || *base != stored.value()) return Error::Denied(kStaleSaveText);
  return Status::Ok();
}

// Refuses in order of cost: token, layout, part sizes, then the full parse. The transaction opens
// only for a set that has passed all of these.
Status write_page_changes(Connection& conn, std::string_view put, std::string_view layout_text,
                          const SaveCheck& check, CheckReads reads, std::string_view page) {
  Status token = page_token_ok(page);
  if (!token.ok()) return token;
  Result<Json> layout = parse_json(layout_text);
  if (!layout.ok()) return layout.error();
  if (!layout.value().is_object()) return out_of_step("layout", "deveria ser um objeto");
  // What no shop sends is refused before its records are read.
  Result<std::vector<std::optional<ListLayout>>> lists = read_list_layouts(layout.value());
  if (!lists.ok()) return lists.error();
  LargestPart largest = largest_part(put);
  if (largest.bytes > kMaxChangeRecordBytes) {
    return Error::Invalid(std::string(kChangeTooLargeText) + ": " + in_quotes(largest.key) +
                          " traz um registro de " + megabytes(largest.bytes) + " (no máximo " +
                          megabytes(kMaxChangeRecordBytes) + "). Nada foi salvo.");
  }
  Result<CanonicalDocument> parsed = canonicalize_document(put);
  if (!parsed.ok()) return parsed.error();
  if (!parsed.value().root_is_object) return Error::Invalid("a raiz do banco deveria ser um objeto");
  StoreShadow& shadow = store_shadow(conn);
  Changes changes;
  std::optional<int64_t> revision;
  Status done = shadow.transaction(conn, [&]() -> Status {
    // Inside the transaction, so the revision compared belongs to the same state that the writes
    // change.
    Status current = page_base_current(conn, page);
    if (!current.ok()) return current;
    Status written =
        write_all(conn, parsed.value(), layout.value(), lists.value(), check, reads, shadow, changes);
    if (!written.ok()) return written;
    Result<int64_t> now = stored_revision(conn);
    if (!now.ok()) return now.error();
    revision = now.value();
    return Status::Ok();
  });
  if (!done.ok()) return done;
  apply_changes(shadow, changes);
  // Noted only after the commit, so this page can save again without reloading, while pages noted
  // at an older revision are refused.
  if (revision) shadow.pages.set(page, *revision);
  return Status::Ok();
}

// The whole-document counterpart: write_document does the saving, and the two hooks bring in the
// page's base check and read the revision to note for it.
Status write_page_document(Connection& conn, std::string_view text, const SaveCheck& check,
                           CheckReads reads, std::string_view page) {
  Status token = page_token_ok(page);
  if (!token.ok()) return token;
  std::optional<int64_t> revision;
  SaveHooks hooks{[&conn, page] { return page_base_current(conn, page); },
                  [&]() -> Status {
                    Result<int64_t> now = stored_revision(conn);
                    if (!now.ok()) return now.error();
                    revision = now.value();
                    return Status::Ok();
                  }};
  Status done = write_document(conn, text, check, reads, &hooks);
  if (!done.ok()) return done;
  if (revision) store_shadow(conn).pages.set(page, *revision);
  return Status::Ok();
}

// Takes the revision stored at the moment of the call, so it must belong to the document the page
// was given. If a save came between the two, the page would pass as current without having seen
// it.
Status note_page_loaded(Connection& conn, std::string_view page) {
  Status token = page_token_ok(page);
  if (!token.ok()) return token;
  Result<int64_t> stored = stored_revision(conn);
  if (!stored.ok()) return stored.error();
  store_shadow(conn).pages.set(page, stored.value());
  return Status::Ok();
}

}  // namespace pdv
