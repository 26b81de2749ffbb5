#include "update/update_start_watch.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <system_error>
#include <thread>

#include "json/json.h"
#include "platform/platform.h"
#include "telemetry/error_log.h"
#include "update/update_replace.h"
#include "util/files.h"

namespace pdv {
namespace {

constexpr char kInstalled[] = "installed";
constexpr char kStarted[] = "started";
constexpr char kShown[] = "shown";
constexpr char kPutBack[] = "put-back";
// A version that dies at this many starts in a row after its window was
// up is put back.
constexpr int64_t kFailedStartsPutBack = 2;
// How long a version runs with its first screen drawn and the store open
// before it counts as working.
constexpr auto kRunsForAWhile = std::chrono::seconds(60);

std::filesystem::path marker_path(const std::filesystem::path& data_dir) {
  return data_dir / kStartWatchFile;
}

// The marker, or none when there is none or it cannot be read as one.
std::optional<Json> read_marker(const std::filesystem::path& data_dir) {
  std::error_code ec;
  if (!std::filesystem::exists(marker_path(data_dir), ec)) return std::nullopt;
  Result<std::string> text = read_text_file(marker_path(data_dir));
  if (!text.ok()) return std::nullopt;
  Result<Json> marker = parse_json(text.value());
  if (!marker.ok() || !marker.value().is_object()) return std::nullopt;
  for (const char* key : {"state", "version", "from", "program"}) {
    if (!marker.value().contains(key) || !marker.value()[key].is_string()) return std::nullopt;
  }
  return std::move(marker).value();
}

Status write_marker(const std::filesystem::path& data_dir, Json marker, const char* state) {
  marker["state"] = state;
  return write_file_atomically(marker_path(data_dir), canonical_text(marker));
}

void remove_marker(const std::filesystem::path& data_dir) {
  std::error_code ec;
  std::filesystem::remove(marker_path(data_dir), ec);
}

std::string put_back_text(const Json& marker) {
  return "A atualização para a versão " + marker["version"].get<std::string>() +
         " não abriu e foi desfeita: o programa voltou para a versão " +
         marker["from"].get<std::string>() + ".";
}

// True while the process that made the watched first start still runs
// the program at "executable": a second launch of the program (a double
// click) meets a first start still on its way, not one that died.
bool first_start_running(const Json& marker, const std::filesystem::path& executable) {
  if (!marker.contains("pid") || !marker["pid"].is_number_integer()) return false;
  pid_t pid = marker["pid"].get<pid_t>();
  if (pid <= 0 || pid == ::getpid() || ::kill(pid, 0) != 0) return false;
  std::error_code ec;
  std::filesystem::path running =
      std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
  return !ec && running == executable;
}

// The first start did not bring its window up: the previous program goes
// back to the path.
StartWatch put_previous_back(const std::filesystem::path& data_dir,
                             const std::filesystem::path& executable, const Json& marker,
                             const std::filesystem::path& error_log) {
  Status back = put_previous_program_back(executable);
  if (!back.ok()) {
    log_error(error_log, "update",
              "A versão " + marker["version"].get<std::string>() +
                  " não abriu e o programa anterior não pôde ser posto de volta: " +
                  back.error().text());
    remove_marker(data_dir);
    return StartWatch::kNone;
  }
  std::string text = put_back_text(marker);
  log_error(error_log, "update", text);
  std::fprintf(stderr, "pdv-tarvo: %s\n", text.c_str());
  // Should the note not be written, the previous program still starts.
  (void)write_marker(data_dir, marker, kPutBack);
  return StartWatch::kPutBack;
}

int64_t failed_starts(const Json& marker) {
  auto it = marker.find("failures");
  return it != marker.end() && it->is_number_integer() ? it->get<int64_t>() : 0;
}

// The watched start of this process, still under watch: the marker, or
// none.
std::optional<Json> own_watch(const std::filesystem::path& data_dir) {
  std::optional<Json> marker = read_marker(data_dir);
  if (!marker) return std::nullopt;
  std::string state = (*marker)["state"].get<std::string>();
  if (state != kStarted && state != kShown) return std::nullopt;
  if (!marker->contains("pid") || !(*marker)["pid"].is_number_integer() ||
      (*marker)["pid"].get<pid_t>() != ::getpid()) {
    return std::nullopt;
  }
  return marker;
}

// A watched start ended without showing it works.
StartWatch start_failed(const std::filesystem::path& data_dir,
                        const std::filesystem::path& executable, Json marker,
                        const std::filesystem::path& error_log) {
  int64_t failures = failed_starts(marker) + 1;
  // One that never brought its window up with the store open is not given
  // another start.
  if (marker["state"].get<std::string>() == kStarted || failures >= kFailedStartsPutBack) {
    return put_previous_back(data_dir, executable, marker, error_log);
  }
  marker["failures"] = failures;
  marker["pid"] = static_cast<int64_t>(::getpid());
  return write_marker(data_dir, marker, kStarted).ok() ? StartWatch::kFirstStart
                                                        : StartWatch::kNone;
}

}  // namespace

Status install_watched(const std::filesystem::path& data_dir,
                       const std::filesystem::path& executable, std::string_view bytes,
                       const std::string& version, const std::string& current, int timeout_ms) {
  Json marker = {{"version", version}, {"from", current}, {"program", executable.string()}};
  Status watched = write_marker(data_dir, marker, kInstalled);
  if (!watched.ok()) {
    return Error::Internal("o aviso da primeira abertura não pôde ser gravado: " +
                           watched.error().text() + "; nada foi instalado.");
  }
  Status installed = install_program(executable, bytes, version, timeout_ms);
  if (!installed.ok()) remove_marker(data_dir);
  return installed;
}

void note_put_back(const std::filesystem::path& data_dir, const std::filesystem::path& executable) {
  std::optional<Json> marker = read_marker(data_dir);
  if (!marker || (*marker)["program"].get<std::string>() != executable.string()) return;
  (void)write_marker(data_dir, *marker, kPutBack);
}

StartWatch check_start_watch(const std::filesystem::path& data_dir,
                             const std::filesystem::path& executable,
                             const std::filesystem::path& error_log) {
  std::optional<Json> marker = read_marker(data_dir);
  if (!marker || (*marker)["program"].get<std::string>() != executable.string()) {
    return StartWatch::kNone;
  }
  std::string state = (*marker)["state"].get<std::string>();
  if (state == kInstalled) {
    Json started = *marker;
    started["pid"] = static_cast<int64_t>(::getpid());
    // Unwritable, the start is not watched; it goes on all the same.
    return write_marker(data_dir, started, kStarted).ok() ? StartWatch::kFirstStart
                                                           : StartWatch::kNone;
  }
  if ((state == kStarted || state == kShown) && !first_start_running(*marker, executable)) {
    return start_failed(data_dir, executable, *marker, error_log);
  }
  return StartWatch::kNone;
}

std::optional<std::string> start_watch_window_up(const std::filesystem::path& data_dir,
                                                 bool store_open) {
  if (std::optional<Json> watched = own_watch(data_dir)) {
    if (store_open && (*watched)["state"].get<std::string>() == kStarted) {
      (void)write_marker(data_dir, *watched, kShown);
    }
    return std::nullopt;
  }
  std::optional<Json> marker = read_marker(data_dir);
  if (!marker || (*marker)["state"].get<std::string>() != kPutBack) return std::nullopt;
  remove_marker(data_dir);
  return put_back_text(*marker);
}

bool start_watch_shown(const std::filesystem::path& data_dir) {
  std::optional<Json> watched = own_watch(data_dir);
  return watched && (*watched)["state"].get<std::string>() == kShown;
}

void start_watch_proven(const std::filesystem::path& data_dir) {
  if (own_watch(data_dir)) remove_marker(data_dir);
}

bool first_start_shown(const std::filesystem::path& data_dir,
                       const std::filesystem::path& executable) {
  std::optional<Json> marker = read_marker(data_dir);
  if (!marker || (*marker)["program"].get<std::string>() != executable.string()) return true;
  std::string state = (*marker)["state"].get<std::string>();
  return state != kInstalled && state != kStarted;
}

Result<Json> update_start_notice(Platform& app, bool store_open) {
  Result<std::filesystem::path> data = app.data_dir();
  if (!data.ok()) return Json(nullptr);
  bool was_shown = start_watch_shown(data.value());
  std::optional<std::string> text = start_watch_window_up(data.value(), store_open);
  if (!was_shown && start_watch_shown(data.value())) {
    std::thread([dir = data.value()] {
      std::this_thread::sleep_for(kRunsForAWhile);
      start_watch_proven(dir);
    }).detach();
  }
  return text ? Json(*text) : Json(nullptr);
}

}  // namespace pdv
