// Damage met while the program runs: the texts that tell the page, and the
// mark that makes the store count as unreadable from then on.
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

// "error" as it stands, unless it says the file is damaged (SQLite 11 or
// 26): then the damage is noted in "db" (Db::note_damage) and the result is
// "{sentence}: {error}", kind kInternal.
Error noted_damage(Db& db, const Error& error, std::string_view sentence);

}  // namespace pdv

#endif  // PDV_STORE_STORE_DAMAGE_H_
