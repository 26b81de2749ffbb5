// A prepared database in a temporary folder, a check that records its
// calls, and small query helpers for the store tests.
#ifndef PDV_TESTS_HOST_STORE_STORE_FIXTURE_H_
#define PDV_TESTS_HOST_STORE_STORE_FIXTURE_H_

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "store/database.h"
#include "store/document.h"
#include "store/sqlite.h"
#include "testutil.h"

namespace pdv::test {

// One call of the check: "insert", "change" or "delete", with the key.
struct CheckCall {
  std::string key;
  std::string kind;
  std::string new_text;
};

// The calls as lines "kind key new-text".
inline std::string log_of(const std::vector<CheckCall>& calls) {
  std::string out;
  for (const CheckCall& c : calls) out += c.kind + " " + c.key + " " + c.new_text + "\n";
  return out;
}

struct StoreFixture {
  TempDir dir;
  std::unique_ptr<Connection> conn;
  std::vector<CheckCall> calls;
  // Keys that the recording check refuses with "recusado: {key}".
  std::vector<std::string> refuse;

  StoreFixture() {
    conn = open_database(dir.path() / "pdv-tarvo.db").value();
    Status ready = prepare_database(*conn, dir.path() / "backups");
    EXPECT_TRUE(ready.ok());
  }

  SaveCheck recorder() {
    return [this](const std::string& key, const std::optional<Json>& old_value,
                  const std::optional<Json>& new_value) -> Status {
      std::string kind = !old_value ? (new_value ? "insert" : "delete")
                                    : (new_value ? "change" : "delete");
      calls.push_back({key, kind, new_value ? canonical_text(*new_value) : ""});
      for (const std::string& r : refuse) {
        if (r == key) return Error::Denied("recusado: " + key);
      }
      return Status::Ok();
    };
  }

  Status save(const std::string& text) {
    calls.clear();
    return write_document(*conn, text, recorder());
  }

  std::string load() { return read_document(*conn).value(); }

  int64_t count(const std::string& sql) { return conn->query_int64(sql).value(); }

  std::string text(const std::string& sql) {
    Result<Statement> stmt = conn->prepare(sql);
    if (!stmt.ok() || !stmt.value().step().value()) return "<none>";
    return stmt.value().column_is_null(0) ? "<null>" : stmt.value().column_text(0);
  }
};

}  // namespace pdv::test

#endif  // PDV_TESTS_HOST_STORE_STORE_FIXTURE_H_
