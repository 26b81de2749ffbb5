// Column values read from a record's canonical text must be exactly those
// of the parsed record, bound the same way.
#include "store/record_columns.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "json/canonical_json.h"
#include "store/document.h"
#include "store_fixture.h"
#include "testutil.h"

namespace pdv::test {
namespace {

// Member texts as a page may send them; each is read in canonical form.
const char* const kValues[] = {
    R"("a")", R"("")", R"("a\"b")", R"("a\\b")", R"("\u00e9\n\t")", R"("\/")",
    R"("é😀")", R"("[{,}]")", "0", "-0", "-5", "9223372036854775807",
    "9223372036854775808", "18446744073709551615", "18446744073709551616",
    "-9223372036854775808", "-9223372036854775809", "123456789012345678901234567890",
    "2.5", "-0.0", "1e2", "1E-2", "0.1", "1e308", "5e-324", "100.0", "true", "false",
    "null", "[]", R"([1,"a"])", "{}", R"({"v":1})",
};

// Every value is tried under each kind, so texts for number columns and numbers for text or bool
// columns are compared too, not just matching pairs.
const ColumnKind kKinds[] = {ColumnKind::kText, ColumnKind::kNumber, ColumnKind::kBool};

TEST(RecordColumns, EachValueIsTheOneTheParsedRecordGives) {
  for (const char* value : kValues) {
    // canonical_member() is given canonical text, so the record is canonicalized first. "v" comes
    // after "a", so the lookup has to pass over another member to reach it.
    std::string record = canonicalize_json(std::string(R"({"a":0,"v":)") + value + "}").value();
    Json parsed = parse_json(record).value();
    for (ColumnKind kind : kKinds) {
      EXPECT_EQ(json_to_sql_value(&parsed["v"], kind),
                canonical_to_sql_value(canonical_member(record, "v"), kind))
          << value << " kind " << static_cast<int>(kind);
    }
  }
  // A key the record lacks must give the same as a default-built SqlValue.
  EXPECT_EQ(SqlValue(), canonical_to_sql_value(canonical_member(R"({"a":1})", "v"), ColumnKind::kText));
}

// What SQLite received for each parameter, typed: 'text', 5, 5.0, NULL.
std::vector<std::string> bound(StoreFixture& f, const std::function<void(Statement&)>& bind) {
  // quote() writes each parameter as an SQL literal, which keeps its type visible: the text 5
  // reads back as '5' in quotes and the number as 5. Reading the parameters directly as text would
  // make the two look equal.
  Result<Statement> stmt = f.conn->prepare("SELECT quote(?1), quote(?2), quote(?3), quote(?4)");
  bind(stmt.value());
  EXPECT_TRUE(stmt.value().step().value());
  std::vector<std::string> out;
  for (int i = 0; i < 4; ++i) out.push_back(stmt.value().column_text(i));
  return out;
}

TEST(RecordColumns, BindsAsTheParsedRecordIsBound) {
  // The lookup goes by the first name, so "isKit" is sought in the record although its column is
  // is_kit. No record below has "missing", so the fourth parameter tests an absent member.
  static constexpr ColumnSpec kColumns[] = {
      {"name", "name", ColumnKind::kText},
      {"price", "price", ColumnKind::kNumber},
      {"isKit", "is_kit", ColumnKind::kBool},
      {"missing", "missing", ColumnKind::kText},
  };
  StoreFixture f;
  const char* records[] = {
      // A nested member of the same name is not the record's own.
      R"({"delivery":{"name":"x","price":1},"price":450,"name":"Cerveja","isKit":false})",
      R"({"name":"a\"b\u00e9","price":2.5,"isKit":true,"zz":[{"name":"y"}]})",
      R"({"name":5,"price":"5","isKit":1})",
      R"({"price":-0,"name":"","isKit":null})",
      R"({"name":"9223372036854775808","price":9223372036854775808})",
  };
  for (const char* text : records) {
    std::string record = canonicalize_json(text).value();
    Json parsed = parse_json(record).value();
    std::vector<std::string> want = bound(f, [&](Statement& s) {
      for (int c = 0; c < 4; ++c) {
        // An absent member is passed as a null pointer, unlike a member that is present with the
        // value null, such as "isKit" in the fourth record.
        auto it = parsed.find(std::string(kColumns[c].json_key));
        const Json* member = it != parsed.end() ? &*it : nullptr;
        ASSERT_OK(s.bind_value(c + 1, json_to_sql_value(member, kColumns[c].kind)));
      }
    });
    // Parameters count from 1, so the columns fill ?1 to ?4, as c + 1 does in the loop above.
    std::vector<std::string> got =
        bound(f, [&](Statement& s) { ASSERT_OK(bind_record_columns(s, 1, kColumns, record)); });
    EXPECT_EQ(want, got) << text;
  }
}

}  // namespace
}  // namespace pdv::test
