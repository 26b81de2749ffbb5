// Writes the rows of one collection (and the lines of each) with statements
// prepared once for the whole collection.
#ifndef PDV_STORE_ROW_WRITER_H_
#define PDV_STORE_ROW_WRITER_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/schema.h"
#include "store/sqlite.h"
#include "util/result.h"

namespace pdv {

class RowWriter {
 public:
  // "was_empty": nothing of the collection was stored when the save began,
  // so a new row has no lines to delete first.
  RowWriter(Connection& conn, const CollectionSpec& spec, bool was_empty)
      : conn_(conn), spec_(spec), was_empty_(was_empty) {}
  RowWriter(const RowWriter&) = delete;
  RowWriter& operator=(const RowWriter&) = delete;

  // Inserts or replaces the row "id" with the canonical record "text" and
  // writes its lines again; "stored_before" tells that the row was stored.
  Status write(const std::string& id, int64_t pos, std::string_view text, bool stored_before);
  // Deletes the row "id" and its lines.
  Status erase(const std::string& id);

 private:
  Status prepare();
  Status delete_lines(const std::string& id);
  Status write_lines(const std::string& id, std::string_view text);

  Connection& conn_;
  const CollectionSpec& spec_;
  bool was_empty_;
  // The INSERT of the row and, in the order of line_tables, the INSERT and
  // the DELETE by parent of each line table; prepared on the first use.
  std::optional<Statement> row_;
  std::vector<Statement> lines_;
  std::vector<Statement> line_deletes_;
};

}  // namespace pdv

#endif  // PDV_STORE_ROW_WRITER_H_
