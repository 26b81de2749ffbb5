/*
 * Reads and extends the users table, whose pos column carries the list order: appending numbers a
 * row one past the highest pos, and reading sorts by it.
 */
#include "store/stored_users.h"

#include "store/text_column.h"

namespace pdv {

Result<std::vector<std::string>> stored_user_texts(Connection& conn) {
  return first_column_texts(conn, "SELECT data FROM users ORDER BY pos");
}

Status append_user(Connection& conn, const std::string& id, const std::string& data,
                   const std::string& name, const std::string& role) {
  // MAX over an empty table is NULL, so the first operator gets 0; with positions 0, 1 and 4 the
  // next gets 5.
  Result<int64_t> pos = conn.query_int64("SELECT COALESCE(MAX(pos) + 1, 0) FROM users");
  if (!pos.ok()) return pos.error();
  Result<Statement> ins =
      conn.prepare("INSERT INTO users (id, pos, data, name, role) VALUES (?1, ?2, ?3, ?4, ?5)");
  if (!ins.ok()) return ins.error();
  Statement& s = ins.value();
  Status done = s.bind_text(1, id);
  if (done.ok()) done = s.bind_int64(2, pos.value());
  if (done.ok()) done = s.bind_text(3, data);
  if (done.ok()) done = s.bind_text(4, name);
  if (done.ok()) done = s.bind_text(5, role);
  if (done.ok()) done = s.run();
  return done;
}

}  // namespace pdv
