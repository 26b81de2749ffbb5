// pdv-tarvo: the program. Reads its own options, builds the application
// context on a thread with a deep stack, then runs the window shell.
#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "lib/app_identity.h"
#include "shell/app_context.h"
#include "shell/shell.h"
#include "shell/shell_switches.h"
#include "telemetry/error_log.h"
#include "update/update_commands.h"
#include "update/update_program.h"
#include "update/update_replace.h"
#include "update/update_start_watch.h"
#include "util/platform.h"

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

// The version the self-check tells. The test program may be told another
// (PDV_TEST_VERSION), so that a copy of it stands for a next version in
// the update tests.
const char* self_check_version() {
#ifdef PDV_TEST_SWITCHES
  const char* v = std::getenv("PDV_TEST_VERSION");
  if (v != nullptr && v[0] != '\0') return v;
#endif
  return pdv::kVersion;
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
  // The check an update makes before it puts this file in place: the
  // program starts and tells its version, and nothing else happens.
  if (argc == 2 && std::strcmp(argv[1], pdv::kSelfCheckFlag) == 0) {
    std::printf("%s\n", self_check_version());
    return 0;
  }
  pdv::ShellOptions options = pdv::shell_switches(argc, argv, kObeySwitches);
  // Taken before an update can put a new file at this path.
  pdv::Result<std::filesystem::path> self = pdv::own_executable();
  watch_update_start(self, argv, options);
  int code = pdv::Shell(context_on_deep_stack(), options).run();
  if (code == pdv::kUpdateRestartCode && self.ok()) {
    // The shell and its single-instance guard are gone: start the new
    // version in this process's place.
    std::string path = self.value().string();
    argv[0] = path.data();
    pdv::Result<std::filesystem::path> data = pdv::xdg_data_dir(pdv::kAppIdentifier);
    pdv::Status started =
        pdv::start_updated_program(path, argv, data.ok() ? data.value() : std::filesystem::path());
    std::fprintf(stderr, "pdv-tarvo: %s\n", started.error().text().c_str());
    return 1;
  }
  return code;
}
