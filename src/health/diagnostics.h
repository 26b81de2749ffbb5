// A technical summary of the data folder and the database, for support.
#ifndef PDV_HEALTH_DIAGNOSTICS_H_
#define PDV_HEALTH_DIAGNOSTICS_H_

#include <string_view>

#include "json/json.h"
#include "util/result.h"

namespace pdv {

class AuthState;
class Db;
class Platform;

// {version, dataDir, dbBytes (the database and its WAL), autoBackups,
// lastAutoBackupAt (ms or null), integrity, schemaVersion, engine (the web
// engine's version, null without a window)}. Only an
// administrator or a manager may ask; fails on the data and backups folders
// and on any database failure, with their texts.
Result<Json> diagnostics(Platform& app, Db& db, AuthState& auth, std::string_view version);

}  // namespace pdv

#endif  // PDV_HEALTH_DIAGNOSTICS_H_
