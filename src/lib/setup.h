// Set-up: the data folder, the panic hook, and the database handed to Db;
// and, as the program ends, the last try to store what a lock held.
//
// Threads: set-up runs on the main thread; a start-up error's box runs on a
// thread of its own and reaches the window through the Platform only.
#ifndef PDV_LIB_SETUP_H_
#define PDV_LIB_SETUP_H_

#include <string>

#include "util/result.h"

namespace pdv {

class AuthState;
class Db;
class Platform;

// Runs the steps of set-up in order and stops at the first failure, whose
// error text is the start-up failure message ("Não foi possível ...");
// a lock held by another program fails with kind kDenied. On success the
// prepared connection is in "db". A database file that holds data but is
// not a readable, sound SQLite file is no failure: "db" is left empty and
// marked damaged, so the page offers its recovery.
Status run_setup(Platform& app, Db& db);

// The hook the shell calls once the main window exists: run_setup, and on
// failure show_startup_error on a thread of its own (not waited for).
void setup(Platform& app, Db& db);

// "{message}\n\nSeus dados não foram alterados." for the message box,
// with the advice to close other programs when "lock" says another
// program holds the file.
std::string startup_error_text(const std::string& message, bool lock);

// Shows the blocking message box titled "PDV Tarvo — erro ao iniciar",
// then ends the application with code 1.
void show_startup_error(Platform& app, const std::string& message, bool lock);

// Called once the windows are gone: stores the change sets the host still
// holds for a locked operator (the page that kept asking for them may have
// died, or been closed without its hook). A failure is written to the
// error log of "app"'s data folder and to stderr, with how many sets were
// lost.
void store_held_at_exit(Platform& app, Db& db, AuthState& auth);

}  // namespace pdv

#endif  // PDV_LIB_SETUP_H_
