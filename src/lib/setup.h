// Set-up: the data folder, the panic hook, and the database handed to Db.
#ifndef PDV_LIB_SETUP_H_
#define PDV_LIB_SETUP_H_

#include <string>

#include "util/result.h"

namespace pdv {

class Db;
class Platform;

// Runs the steps of set-up in order and stops at the first failure, whose
// error text is the start-up failure message ("Não foi possível ...").
// On success the prepared connection is in "db".
Status run_setup(Platform& app, Db& db);

// The hook the shell calls once the main window exists: run_setup, and on
// failure show_startup_error on a thread of its own (not waited for).
void setup(Platform& app, Db& db);

// "{message}\n\nSeus dados não foram alterados. ..." for the message box.
std::string startup_error_text(const std::string& message);

// Shows the blocking message box titled "PDV Tarvo — erro ao iniciar",
// then ends the application with code 1.
void show_startup_error(Platform& app, const std::string& message);

}  // namespace pdv

#endif  // PDV_LIB_SETUP_H_
