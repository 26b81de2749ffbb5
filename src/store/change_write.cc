#include "store/change_write.h"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "store/row_writer.h"
#include "store/save_parts.h"
#include "store/store_shadow.h"
#include "util/canonical_json.h"

namespace pdv {
namespace {

// A row the change set wrote or deleted, applied to the shadow once the
// save has committed.
struct ChangedRow {
  size_t collection;
  std::string id;
  int64_t pos;
  std::string text;
  bool erase;
};

struct Changes {
  std::vector<ChangedRow> rows;
  std::vector<MetaEdit> meta;
  bool any() const { return !rows.empty() || !meta.empty(); }
};

Error out_of_step(std::string_view key, std::string_view why) {
  return Error::Invalid(std::string(kOutOfStepText) + " em " + in_quotes(key) + ": " +
                        std::string(why));
}

// The layout's member "name" for the collection "key", or null.
const Json* layout_of(const Json& layout, const char* name, std::string_view key) {
  auto group = layout.find(name);
  if (group == layout.end() || !group->is_object()) return nullptr;
  auto found = group->find(std::string(key));
  return found == group->end() ? nullptr : &*found;
}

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
                  const Json& layout, const SaveCheck& check, CheckReads reads,
                  const ShadowRows& stored, Changes& changes) {
  const CollectionSpec& spec = COLLECTION_SPECS[c];
  const std::string key(spec.doc_key);
  const Json* n_member = layout_of(layout, "n", key);
  const Json* at = layout_of(layout, "at", key);
  const Json* del = layout_of(layout, "del", key);
  if (texts.empty() && del == nullptr) return Status::Ok();
  if (n_member == nullptr || !n_member->is_number_unsigned()) return out_of_step(key, "sem tamanho");
  const int64_t n = n_member->get<int64_t>();
  if (!texts.empty() && (at == nullptr || !at->is_array() || at->size() != texts.size())) {
    return out_of_step(key, "posições");
  }
  RowWriter writer(conn, spec, stored.empty());
  std::unordered_set<std::string> put_ids;
  int64_t count = static_cast<int64_t>(stored.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    const std::string& text = texts[i];
    const Json& index = (*at)[i];
    if (!index.is_number_unsigned() || index.get<int64_t>() >= n) return out_of_step(key, "posição");
    const int64_t place = index.get<int64_t>();
    if (text.empty() || text[0] != '{') {
      return Error::Invalid(in_quotes(key) + "[" + std::to_string(place) + "] deveria ser um objeto");
    }
    std::optional<std::string> given = canonical_string_member(text, "id");
    std::string id = given && !given->empty() ? *given : "__row" + std::to_string(place);
    if (!put_ids.insert(id).second) return out_of_step(key, "id repetido " + id);
    const int64_t pos = spec.reversed ? n - 1 - place : place;
    auto found = stored.find(id);
    const std::string* before = found != stored.end() ? &found->second.text : nullptr;
    if (before != nullptr && *before == text && found->second.pos == pos) continue;
    if (before == nullptr || *before != text) {
      Status ok = show(check, reads, key, before, &text);
      if (!ok.ok()) return ok;
    }
    Status written = writer.write(id, pos, text, before != nullptr);
    if (!written.ok()) return written;
    if (before == nullptr) ++count;
    changes.rows.push_back({c, std::move(id), pos, text, false});
  }
  if (del != nullptr && !del->is_array()) return out_of_step(key, "exclusões");
  for (size_t i = 0; del != nullptr && i < del->size(); ++i) {
    const Json& gone = (*del)[i];
    if (!gone.is_string()) return out_of_step(key, "exclusões");
    const std::string& id = gone.get_ref<const std::string&>();
    if (put_ids.count(id) != 0) return out_of_step(key, "id posto e excluído " + id);
    auto found = stored.find(id);
    if (found == stored.end()) continue;
    Status ok = show(check, reads, key, &found->second.text, nullptr);
    if (!ok.ok()) return ok;
    Status erased = writer.erase(id);
    if (!erased.ok()) return erased;
    --count;
    changes.rows.push_back({c, id, 0, std::string(), true});
  }
  if (count != n) {
    return out_of_step(key, std::to_string(count) + " registros em vez de " + std::to_string(n));
  }
  return Status::Ok();
}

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
    if (!is_collection_key(key) && doc.find(key) == nullptr) keys.push_back(key);
  }
  std::sort(keys.begin(), keys.end());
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
  if (key == "users") return take_pins(*member, pending);
  texts.reserve(member->element_count());
  for (size_t i = 0; i < member->element_count(); ++i) texts.emplace_back(member->element(i));
  return texts;
}

Status write_all(Connection& conn, const CanonicalDocument& doc, const Json& layout,
                 const SaveCheck& check, CheckReads reads, StoreShadow& shadow, Changes& changes) {
  std::vector<PendingPin> pending;
  PendingPinsWipe wipe{pending};
  for (size_t c = 0; c < COLLECTION_SPECS.size(); ++c) {
    std::string_view key = COLLECTION_SPECS[c].doc_key;
    Result<std::vector<std::string>> texts = put_texts(doc.find(key), key, pending);
    if (!texts.ok()) return texts.error();
    Status rows = write_rows(conn, c, texts.value(), layout, check, reads, shadow.rows[c], changes);
    if (!rows.ok()) return rows;
  }
  Status meta = write_meta_changes(conn, doc, layout, check, shadow, changes);
  if (!meta.ok()) return meta;
  Status pins = write_pins(conn, pending, check);
  if (!pins.ok() || !changes.any()) return pins;
  return bump_revision(conn);
}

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
  apply_meta_edits(shadow.meta, changes.meta);
}

}  // namespace

Status page_base_current(Connection& conn) {
  Result<int64_t> stored = stored_revision(conn);
  if (!stored.ok()) return stored.error();
  const std::optional<int64_t>& base = store_shadow(conn).page_revision;
  if (!base || *base != stored.value()) return Error::Denied(kStaleSaveText);
  return Status::Ok();
}

Status write_page_changes(Connection& conn, std::string_view put, std::string_view layout_text,
                          const SaveCheck& check, CheckReads reads) {
  Result<Json> layout = parse_json(layout_text);
  if (!layout.ok()) return layout.error();
  if (!layout.value().is_object()) return out_of_step("layout", "deveria ser um objeto");
  Result<CanonicalDocument> parsed = canonicalize_document(put);
  if (!parsed.ok()) return parsed.error();
  if (!parsed.value().root_is_object) return Error::Invalid("a raiz do banco deveria ser um objeto");
  StoreShadow& shadow = store_shadow(conn);
  Changes changes;
  std::optional<int64_t> revision;
  Status done = shadow.transaction(conn, [&]() -> Status {
    Status current = page_base_current(conn);
    if (!current.ok()) return current;
    Status written = write_all(conn, parsed.value(), layout.value(), check, reads, shadow, changes);
    if (!written.ok()) return written;
    Result<int64_t> now = stored_revision(conn);
    if (!now.ok()) return now.error();
    revision = now.value();
    return Status::Ok();
  });
  if (!done.ok()) return done;
  apply_changes(shadow, changes);
  shadow.page_revision = revision;
  return Status::Ok();
}

Status write_page_document(Connection& conn, std::string_view text, const SaveCheck& check,
                           CheckReads reads) {
  std::optional<int64_t> revision;
  SaveHooks hooks{[&conn] { return page_base_current(conn); },
                  [&]() -> Status {
                    Result<int64_t> now = stored_revision(conn);
                    if (!now.ok()) return now.error();
                    revision = now.value();
                    return Status::Ok();
                  }};
  Status done = write_document(conn, text, check, reads, &hooks);
  if (!done.ok()) return done;
  store_shadow(conn).page_revision = revision;
  return Status::Ok();
}

Status note_page_loaded(Connection& conn) {
  Result<int64_t> stored = stored_revision(conn);
  if (!stored.ok()) return stored.error();
  store_shadow(conn).page_revision = stored.value();
  return Status::Ok();
}

}  // namespace pdv
