// The first start of a freshly installed program, watched: a marker in the
// data folder stands while the new version has not yet brought its window
// up; found still standing at the next start, the previous program is put
// back and the next window says so.
//
// Threads: runs during start-up, on the thread that calls it; files only.
#ifndef PDV_UPDATE_UPDATE_START_WATCH_H_
#define PDV_UPDATE_UPDATE_START_WATCH_H_

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "util/json.h"
#include "util/result.h"

namespace pdv {

class Platform;

// The marker's name in the data folder.
inline constexpr char kStartWatchFile[] = "update-start.json";

// What start-up must do after check_start_watch.
enum class StartWatch {
  kNone,        // nothing watched: start as usual
  kFirstStart,  // this is the watched first start of a new version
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
// (kFirstStart). A "started" one whose process no longer runs the program
// means the first start never brought its window up: the previous program is
// renamed back over "executable", the marker says so for the next window
// (what happened goes to "error_log" too, kind "update") and the answer is
// kPutBack. Without a previous program to put back the marker is removed
// and the start goes on. A marker of another program file is left alone.
StartWatch check_start_watch(const std::filesystem::path& data_dir,
                             const std::filesystem::path& executable,
                             const std::filesystem::path& error_log);

// After the previous program was put back because the new one did not
// start at all: the watch of "executable" becomes the note for the next
// window, as when its first start died.
void note_put_back(const std::filesystem::path& data_dir, const std::filesystem::path& executable);

// Once the main window is up: removes a "started" marker (the new version
// did start), and answers the Portuguese text of a program put back,
// removing that marker too; none otherwise.
std::optional<std::string> start_watch_window_up(const std::filesystem::path& data_dir);

// update_start_notice: start_watch_window_up in the program's data folder;
// the text, or null. No session needed: the page asks before sign-in.
Result<Json> update_start_notice(Platform& app);

}  // namespace pdv

#endif  // PDV_UPDATE_UPDATE_START_WATCH_H_
