// The page's change sets as a test finds them (the way the page does) and
// the stored rows they are judged by, for the store tests.
#ifndef PDV_TESTS_HOST_STORE_CHANGE_SETS_H_
#define PDV_TESTS_HOST_STORE_CHANGE_SETS_H_

#include <set>
#include <string>
#include <vector>

#include "json/canonical_json.h"
#include "json/json.h"
#include "store/schema.h"
#include "store/sqlite.h"

namespace pdv::test {

// Every stored row of every table, by its first columns; PIN hashes are
// salted, so only their operators.
inline std::string rows_of(Connection& conn) {
  std::vector<std::string> tables = {"meta"};
  for (const CollectionSpec& spec : COLLECTION_SPECS) {
    tables.emplace_back(spec.table);
    for (const LineTableSpec& line : spec.line_tables) tables.emplace_back(line.table);
  }
  std::string out;
  for (const std::string& table : tables) {
    Result<Statement> stmt = conn.prepare("SELECT * FROM " + table + " ORDER BY 1, 2");
    while (stmt.value().step().value()) {
      out += table;
      for (int c = 0; c < stmt.value().column_count(); ++c) {
        out += " " + (stmt.value().column_is_null(c) ? std::string("<null>") : stmt.value().column_text(c));
      }
      out += "\n";
    }
  }
  return out;
}

inline std::string key_of(const Json& rec, size_t i) {
  auto id = rec.find("id");
  if (id != rec.end() && id->is_string() && !id->get<std::string>().empty()) return id->get<std::string>();
  return "__row" + std::to_string(i);
}

struct ChangeSet {
  std::string put;
  std::string layout;
};

// The change set that leads from "before" to "after", found the way the
// page finds it: a record is put when its key moved or its text changed,
// a key no longer listed is deleted.
inline ChangeSet changes_between(const Json& before, const Json& after) {
  Json put = Json::object();
  Json layout = {{"n", Json::object()}, {"at", Json::object()}, {"del", Json::object()},
                 {"metaDel", Json::array()}};
  for (const CollectionSpec& spec : COLLECTION_SPECS) {
    const std::string key(spec.doc_key);
    const Json old_list = before.contains(key) ? before[key] : Json::array();
    const Json new_list = after.contains(key) ? after[key] : Json::array();
    const size_t m = old_list.size();
    const size_t n = new_list.size();
    auto pos_of = [&](size_t i, size_t len) { return spec.reversed ? len - 1 - i : i; };
    std::vector<std::string> old_keys(m);
    std::vector<std::string> old_texts(m);
    for (size_t i = 0; i < m; ++i) {
      old_keys[pos_of(i, m)] = key_of(old_list[i], i);
      old_texts[pos_of(i, m)] = canonical_text(old_list[i]);
    }
    Json records = Json::array();
    Json at = Json::array();
    std::set<std::string> now;
    for (size_t i = 0; i < n; ++i) {
      size_t pos = pos_of(i, n);
      std::string k = key_of(new_list[i], i);
      now.insert(k);
      if (pos < m && old_keys[pos] == k && old_texts[pos] == canonical_text(new_list[i])) continue;
      records.push_back(new_list[i]);
      at.push_back(i);
    }
    Json del = Json::array();
    for (const std::string& k : old_keys) {
      if (now.count(k) == 0) del.push_back(k);
    }
    if (records.empty() && del.empty() && n == m) continue;
    layout["n"][key] = n;
    if (!records.empty()) {
      put[key] = records;
      layout["at"][key] = at;
    }
    if (!del.empty()) layout["del"][key] = del;
  }
  for (auto it = after.begin(); it != after.end(); ++it) {
    if (is_collection_key(it.key())) continue;
    if (!before.contains(it.key()) || canonical_text(before[it.key()]) != canonical_text(it.value())) {
      put[it.key()] = it.value();
    }
  }
  for (auto it = before.begin(); it != before.end(); ++it) {
    if (!is_collection_key(it.key()) && !after.contains(it.key())) layout["metaDel"].push_back(it.key());
  }
  return {put.dump(), layout.dump()};
}

// The change set of a page that loaded the histories from "older" records
// on: found on its part of each list, then told in full-list terms, the
// length with the older records and each index after them.
inline ChangeSet windowed_changes(const Json& before, const Json& after, const Json& older) {
  ChangeSet set = changes_between(before, after);
  Json layout = parse_json(set.layout).value();
  for (auto it = older.begin(); it != older.end(); ++it) {
    const size_t k = it.value().get<size_t>();
    if (layout["n"].contains(it.key())) {
      layout["n"][it.key()] = layout["n"][it.key()].get<size_t>() + k;
    }
    if (!layout["at"].contains(it.key())) continue;
    for (Json& index : layout["at"][it.key()]) index = index.get<size_t>() + k;
  }
  return {set.put, layout.dump()};
}

}  // namespace pdv::test

#endif  // PDV_TESTS_HOST_STORE_CHANGE_SETS_H_
