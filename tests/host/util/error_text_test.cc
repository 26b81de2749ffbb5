/*
 * Checks the Portuguese texts made from operating system and SQLite error codes. Both tests walk a
 * table and compare whole strings, so the wording and the number in parentheses are fixed
 * together. A code without its own text is checked only for its number.
 */
#include "util/error_text.h"

#include <cerrno>

#include <gtest/gtest.h>

namespace pdv {

TEST(OsErrorText, PortugueseWithTheCode) {
  struct {
    int err;
    const char* want;
  } cases[] = {
      {ENOENT, "arquivo ou pasta não encontrado (erro do sistema 2)"},
      {ENOTDIR, "não é uma pasta (erro do sistema 20)"},
      {EISDIR, "é uma pasta, não um arquivo (erro do sistema 21)"},
      {ENOSPC, "o disco está cheio (erro do sistema 28)"},
      {EROFS, "o disco está protegido contra gravação (erro do sistema 30)"},
      {EACCES, "permissão negada (erro do sistema 13)"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.want, os_error_text(c.err)) << c.err;
  // A code without a text of its own keeps the system's words and its number.
  std::string other = os_error_text(EHOSTUNREACH);
  // Searches for the ending only, because the words before it come from the system and can differ
  // between machines.
  EXPECT_NE(std::string::npos, other.find("(erro do sistema " + std::to_string(EHOSTUNREACH) + ")")) << other;
}

// The low byte of an extended code is its primary code: 1032 is 4 * 256 + 8, so it gets the text
// of 8, and 2067 is 8 * 256 + 19, a constraint failure. The number shown stays the full one.
TEST(SqliteErrorText, PortugueseWithTheCode) {
  struct {
    int code;
    const char* original;
    const char* want;
  } cases[] = {
      {13, "database or disk is full", "o disco está cheio (SQLite 13)"},
      {8, "attempt to write a readonly database",
       "o banco de dados está protegido contra gravação (SQLite 8)"},
      // SQLITE_READONLY_DBMOVED: an extended code is read by its primary.
      {1032, "attempt to write a readonly database",
       "o banco de dados está protegido contra gravação (SQLite 1032)"},
      {11, "database disk image is malformed",
       "o arquivo do banco de dados está danificado (SQLite 11)"},
      {26, "file is not a database", "o arquivo não é um banco de dados (SQLite 26)"},
      {5, "database is locked", "o banco de dados está em uso por outro programa (SQLite 5)"},
      {10, "disk I/O error", "erro de leitura ou gravação no disco (SQLite 10)"},
      // What names the failing thing stays.
      {1, "no such table: produtos", "erro do banco de dados: no such table: produtos (SQLite 1)"},
      {2067, "UNIQUE constraint failed: products.id",
       "regra do banco de dados violada: UNIQUE constraint failed: products.id (SQLite 2067)"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.want, sqlite_error_text(c.code, c.original)) << c.code;
}

}  // namespace pdv
