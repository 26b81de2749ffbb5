// The first starts of a freshly installed program, watched: a marker in the
// data folder stands until the new version has shown it works (its first
// screen drawn with the store open and a while run, or an operator signed
// in). A start that died before its window was up, or two in a row that
// died later, put the previous program back, and the next window says so.
//
// Threads: runs during start-up, on the thread that calls it; files only.
#ifndef PDV_UPDATE_UPDATE_START_WATCH_H_
#define PDV_UPDATE_UPDATE_START_WATCH_H_

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "json/json.h"
#include "util/result.h"

namespace pdv {

class Platform;

// The marker's name in the data folder.
inline constexpr char kStartWatchFile[] = "update-start.json";

// What start-up must do after check_start_watch.
enum class StartWatch {
  kNone,        // nothing watched: start as usual
  kFirstStart,  // this is a watched start of a new version
  kPutBack,     // the previous program is back at the path: start it instead
};

// install_program with the watch: writes the marker ("installed", with the
// two versions and "executable") to "data_dir" before the new program is
// put in place, and removes it again when the install fails. A marker that
// cannot be written stops the install before any change to the program.
Status install_watched(const std::filesystem::path& data_dir,
                       const std::filesystem::path& executable, std::string_view bytes,
                       const std::string& version, const std::string& current, int timeout_ms);

// At start-up of the program at "executable", before its window: an
// "installed" marker becomes "started" with this process's id
// (kFirstStart). A "started" or "shown" one whose process no longer runs
// the program is a watched start that died. One that died before its
// window was up ("started"), or the second in a row to die, puts the
// previous program back over "executable" (put_previous_program_back), the
// marker says so for the next window (what happened goes to "error_log"
// too, kind "update") and the answer is kPutBack; after a first death with
// its window up this start is watched again (kFirstStart). Without a
// working previous program to put back the marker is removed and the start
// goes on. A marker of another program file is left alone.
StartWatch check_start_watch(const std::filesystem::path& data_dir,
                             const std::filesystem::path& executable,
                             const std::filesystem::path& error_log);

// After the previous program was put back because the new one did not
// start at all: the watch of "executable" becomes the note for the next
// window, as when its first start died.
void note_put_back(const std::filesystem::path& data_dir, const std::filesystem::path& executable);

// Once the main window's first screen is drawn: this process's watched
// start becomes "shown" when "store_open" (set-up opened the store), and
// the Portuguese text of a program put back is answered, removing that
// marker; none otherwise.
std::optional<std::string> start_watch_window_up(const std::filesystem::path& data_dir,
                                                 bool store_open);

// True while this process's watched start is "shown".
bool start_watch_shown(const std::filesystem::path& data_dir);

// The new version running in this process has shown it works (it ran a
// while with its window up, or an operator signed in): its watch ends.
void start_watch_proven(const std::filesystem::path& data_dir);

// For the program that installed "executable" and started it: true once
// that first start has drawn its window with the store open, or its watch
// was ended or replaced; false while it is still on its way.
bool first_start_shown(const std::filesystem::path& data_dir,
                       const std::filesystem::path& executable);

// update_start_notice: start_watch_window_up in the program's data folder;
// the text, or null. A start that became "shown" is proven once it has run
// a minute more. No session needed: the page asks before sign-in.
Result<Json> update_start_notice(Platform& app, bool store_open);

}  // namespace pdv

#endif  // PDV_UPDATE_UPDATE_START_WATCH_H_
