// The collections of the business document, the tables they map to, and
// the statements that create them.
#ifndef PDV_STORE_SCHEMA_H_
#define PDV_STORE_SCHEMA_H_

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace pdv {

class Connection;

enum class ColumnKind { kText, kNumber, kBool };

// A member of a record copied into a typed column.
struct ColumnSpec {
  std::string_view json_key;
  std::string_view column;
  ColumnKind kind;
};

// A child table for an array inside each record of a collection.
struct LineTableSpec {
  std::string_view table;
  std::string_view parent_column;
  std::string_view json_key;
  std::span<const ColumnSpec> columns;
  std::span<const std::string_view> indexed;
};

// One list of the document kept as a table, one row per record.
struct CollectionSpec {
  std::string_view doc_key;
  std::string_view table;
  std::span<const ColumnSpec> columns;
  std::span<const std::string_view> indexed;
  std::span<const LineTableSpec> line_tables;
  // Stored with pos = count - 1 - index.
  bool reversed;
};

// In the order of every pass over the collections.
extern const std::array<CollectionSpec, 11> COLLECTION_SPECS;

// Whether "key" is a root member kept in a collection's table (not in meta).
bool is_collection_key(std::string_view key);
// The index in COLLECTION_SPECS of the collection "key"; its size when
// "key" names none.
size_t collection_index(std::string_view key);

inline constexpr int SCHEMA_VERSION = 2;

// WAL journal and the legacy kv table; runs first on every start.
extern const char kFirstBatch[];

// Fixed tables, then each collection's table, indexes and line tables.
std::string schema_script();

// The indexes of "spec"'s table and of its line tables: the statements
// that drop them, and those that make them (as schema_script does). A
// store filled from nothing builds them once over all rows, which is much
// faster than keeping them up to date row by row.
std::string drop_indexes_script(const CollectionSpec& spec);
std::string create_indexes_script(const CollectionSpec& spec);

}  // namespace pdv

#endif  // PDV_STORE_SCHEMA_H_
