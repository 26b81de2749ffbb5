// Damage met while the program runs: the texts that tell the page, the
// mark that makes the store count as unreadable, and the check of the file
// that confirms the mark before it lets anything through.
#ifndef PDV_STORE_STORE_DAMAGE_H_
#define PDV_STORE_STORE_DAMAGE_H_

#include <string_view>

#include "util/result.h"

namespace pdv {

class Db;

// Every text below begins with kStoreDamaged: the page then writes what it
// holds to an emergency backup and shows the load-failure screen.
inline constexpr char kStoreDamaged[] = "O banco de dados está danificado";
inline constexpr char kStoreDamagedSave[] = "O banco de dados está danificado e não grava mais";
inline constexpr char kStoreDamagedCopy[] =
    "O banco de dados está danificado e não pode ser copiado";

// "error" as it stands, unless SQLite marked it as damage where it arose
// (Error::is_store_damage; its text, which may quote the shop's data, is
// never read for it): then the damage is noted in "db" (Db::note_damage)
// and the result is "{sentence}: {error}", still marked.
Error noted_damage(Db& db, const Error& error, std::string_view sentence);

// Whether the store really is damaged. A mark of set-up (its own check of
// the file found the damage) stands while no connection is open. A mark
// noted while the program runs is confirmed by SQLite's quick check of the
// file through a connection of its own (the open one's cache may still
// hold sound pages): a file found sound loses the mark. A check that
// cannot run (a lock, a full memory) confirms nothing.
bool store_damage_confirmed(Db& db);

}  // namespace pdv

#endif  // PDV_STORE_STORE_DAMAGE_H_
