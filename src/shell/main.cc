// pdv-tarvo: the program. Reads its own options, builds the application
// context on a thread with a deep stack, then runs the window shell.
#include <pthread.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "lib/app_identity.h"
#include "platform/platform.h"
#include "shell/app_context.h"
#include "shell/page_engine.h"
#include "shell/shell.h"
#include "shell/shell_switches.h"
#include "telemetry/error_log.h"
#include "update/update_commands.h"
#include "update/update_program.h"
#include "update/update_replace.h"
#include "update/update_start_watch.h"

namespace {

constexpr size_t kContextStack = 8 * 1024 * 1024;

void* build_context(void* out) {
  *static_cast<std::optional<pdv::AppContext>*>(out) = pdv::build_app_context();
  return nullptr;
}

pdv::AppContext context_on_deep_stack() {
  std::optional<pdv::AppContext> ctx;
  pthread_attr_t attr;
  pthread_t thread;
  if (pthread_attr_init(&attr) != 0 || pthread_attr_setstacksize(&attr, kContextStack) != 0 ||
      pthread_create(&thread, &attr, build_context, &ctx) != 0) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack\n");
    std::abort();
  }
  pthread_attr_destroy(&attr);
  pthread_join(thread, nullptr);
  if (!ctx) {
    std::fprintf(stderr, "pdv-tarvo: failed to build the application context\n");
    std::exit(101);
  }
  return std::move(*ctx);
}

// Only the program built for the tests (pdv-tarvo-test) obeys their
// switches; the shop's program starts with the defaults whatever is set.
#ifdef PDV_TEST_SWITCHES
constexpr bool kObeySwitches = true;
#else
constexpr bool kObeySwitches = false;
#endif

// A copy of the test program stands for a next version in the update
// tests when its file ends with "\0pdv-tarvo-test next <version>
// <fault>\0": it tells that version at its self-check and, at a start that
// is not one, fails as "fault" says ("crash-at-start" before anything,
// "crash-after-window" 3 s after its first screen is drawn, "refuse-store"
// at set-up, "none"). The shop's program reads no such mark.
struct NextVersionMark {
  std::string version;
  std::string fault;
};

std::optional<NextVersionMark> next_version_mark() {
#ifdef PDV_TEST_SWITCHES
  std::ifstream in("/proc/self/exe", std::ios::binary);
  in.seekg(-128, std::ios::end);
  std::string tail(128, '\0');
  in.read(tail.data(), static_cast<std::streamsize>(tail.size()));
  tail.resize(static_cast<size_t>(in.gcount()));
  const std::string kMark("\0pdv-tarvo-test next ", 21);
  size_t at = tail.rfind(kMark);
  if (at == std::string::npos || tail.back() != '\0') return std::nullopt;
  std::string words = tail.substr(at + kMark.size(), tail.size() - at - kMark.size() - 1);
  size_t space = words.find(' ');
  if (space == std::string::npos) return std::nullopt;
  return NextVersionMark{words.substr(0, space), words.substr(space + 1)};
#else
  return std::nullopt;
#endif
}

// The version the self-check tells. The test program may be told another
// (PDV_TEST_VERSION, or its next version mark).
std::string self_check_version(const std::optional<NextVersionMark>& mark) {
#ifdef PDV_TEST_SWITCHES
  if (mark) return mark->version;
  const char* v = std::getenv("PDV_TEST_VERSION");
  if (v != nullptr && v[0] != '\0') return v;
#endif
  return pdv::kVersion;
}

// The next version's fault that comes once its window is up.
void crash_after_window() {
  pdv::Result<std::filesystem::path> data = pdv::xdg_data_dir(pdv::kAppIdentifier);
  if (!data.ok()) return;
  std::thread([dir = data.value()] {
    while (!pdv::start_watch_shown(dir)) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::seconds(3));
    std::abort();
  }).detach();
}

// The first start after an update is watched; when the one before never
// brought its window up, the previous program is back at this path and
// runs in this process's place.
void watch_update_start(const pdv::Result<std::filesystem::path>& self, char** argv,
                        const pdv::ShellOptions& options) {
  pdv::Result<std::filesystem::path> data = pdv::xdg_data_dir(pdv::kAppIdentifier);
  if (!self.ok() || !data.ok()) return;
  pdv::StartWatch step =
      pdv::check_start_watch(data.value(), self.value(), pdv::error_log_path(data.value()));
  if (step == pdv::StartWatch::kPutBack) {
    std::string path = self.value().string();
    argv[0] = path.data();
    pdv::Status started = pdv::start_program(path, argv);
    std::fprintf(stderr, "pdv-tarvo: %s\n", started.error().text().c_str());
  }
  // A new version that dies before its window is up, for the tests.
  if (step == pdv::StartWatch::kFirstStart && options.crash_first_start) std::abort();
}

}  // namespace

int main(int argc, char** argv) {
  pdv::tune_page_engine();
  // The check an update makes before it puts this file in place: the
  // program starts and tells its version, and nothing else happens.
  std::optional<NextVersionMark> mark = next_version_mark();
  if (argc == 2 && std::strcmp(argv[1], pdv::kSelfCheckFlag) == 0) {
    std::printf("%s\n", self_check_version(mark).c_str());
    return 0;
  }
  if (mark && mark->fault == "crash-at-start") std::abort();
  pdv::ShellOptions options = pdv::shell_switches(argc, argv, kObeySwitches);
  if (mark && mark->fault == "refuse-store") options.refuse_store = true;
  if (mark && mark->fault == "crash-after-window") crash_after_window();
  // Taken before an update can put a new file at this path.
  pdv::Result<std::filesystem::path> self = pdv::own_executable();
  watch_update_start(self, argv, options);
  int code = pdv::Shell(context_on_deep_stack(), options).run();
  if (code == pdv::kUpdateRestartCode && self.ok()) {
    // The shell and its single-instance guard are gone: start the new
    // version and watch its first start.
    std::string path = self.value().string();
    argv[0] = path.data();
    pdv::Result<std::filesystem::path> data = pdv::xdg_data_dir(pdv::kAppIdentifier);
    pdv::Status started =
        pdv::start_updated_program(path, argv, data.ok() ? data.value() : std::filesystem::path());
    // The new version has its window up and goes on alone.
    if (started.ok()) return 0;
    std::fprintf(stderr, "pdv-tarvo: %s\n", started.error().text().c_str());
    return 1;
  }
  return code;
}
