#include "telemetry/panic_hook.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <mutex>

#include "telemetry/error_log.h"
#include "telemetry/error_report_queue.h"

namespace pdv {
namespace {

// What the hook needs, computed once at install. Kept for the life of the
// process: the signal path reads it without a lock, and a replaced one may
// still be in use.
struct HookState {
  std::filesystem::path log;
  std::filesystem::path data_dir;
  std::string logs_dir_c;
  std::string rotated_c;
};

// Every state installed so far, one per log file. Never destroyed, not even
// at exit, when another thread may still be stopping through the hook; a
// deque keeps each element where it was made.
std::deque<HookState>& installed_states() {
  static auto* states = new std::deque<HookState>();
  return *states;
}

std::mutex installed_mu;

std::atomic<const HookState*> g_state{nullptr};
// The thread id running the hook, 0 while none does.
std::atomic<pid_t> g_running{0};

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

[[noreturn]] void end_process() {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  (void)::sigaction(SIGABRT, &dfl, nullptr);
  std::abort();
}

// Lets one thread record its stop. A second thread waits for the first to
// end the process; a fault inside the hook itself ends it at once.
void enter_hook() {
  pid_t self = ::gettid();
  pid_t expected = 0;
  if (g_running.compare_exchange_strong(expected, self)) return;
  if (expected == self) end_process();
  for (;;) ::pause();
}

void record(const std::string& text) {
  const HookState* state = g_state.load();
  if (state == nullptr) {
    std::fprintf(stderr, "%s\n", text.c_str());
    return;
  }
  log_error(state->log, kPanicKind, text);
}

std::optional<std::string> current_exception_text() {
  std::exception_ptr e = std::current_exception();
  if (!e) return std::string("std::terminate");
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    return std::string("exceção não tratada: ") + ex.what();
  } catch (...) {
    return std::string("exceção não tratada de tipo desconhecido");
  }
}

[[noreturn]] void on_terminate() {
  enter_hook();
  std::optional<std::string> what;
  try {
    what = current_exception_text();
  } catch (...) {
    // Out of memory while reading the exception: record the place alone.
  }
  try {
    record(panic_text(kUnknownPlace, what));
  } catch (...) {
    // Nothing more can be recorded; the process still ends below.
  }
  end_process();
}

// A fixed buffer for the signal path, where nothing may allocate.
struct SignalText {
  char buf[256];
  size_t size = 0;
  void add(const char* s) {
    while (*s != '\0' && size + 1 < sizeof(buf)) buf[size++] = *s++;
    buf[size] = '\0';
  }
  void add_number(int64_t v) {
    char digits[24];
    int n = 0;
    do {
      digits[n++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v > 0);
    while (n > 0 && size + 1 < sizeof(buf)) buf[size++] = digits[--n];
    buf[size] = '\0';
  }
};

const char* signal_name(int sig) {
  switch (sig) {
    case SIGSEGV:
      return "SIGSEGV";
    case SIGBUS:
      return "SIGBUS";
    case SIGILL:
      return "SIGILL";
    case SIGFPE:
      return "SIGFPE";
    case SIGABRT:
      return "SIGABRT";
    default:
      return "?";
  }
}

void on_fatal_signal(int sig) {
  enter_hook();
  const HookState* state = g_state.load();
  if (state != nullptr) {
    static SignalText text;
    static SignalText line;
    text.add("panicked at ");
    text.add(kUnknownPlace);
    text.add(":\nsinal ");
    text.add(signal_name(sig));
    line.add_number(error_log_now_ms());
    line.add("\t");
    line.add(kPanicKind);
    line.add("\tpanicked at ");
    line.add(kUnknownPlace);
    line.add(": sinal ");
    line.add(signal_name(sig));
    line.add("\n");
    (void)::mkdir(state->logs_dir_c.c_str(), 0700);
    append_error_record_unlocked(state->log.c_str(), state->rotated_c.c_str(), line.buf, line.size);
    // The queue is not async-signal-safe; should it hang on a lock the
    // faulting code held, the alarm ends the process instead.
    ::alarm(2);
    queue_error_report(state->data_dir, kPanicKind, std::string_view(text.buf, text.size));
  }
  // The default action runs once the handler returns.
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

// Only where nobody else handles the signal: the web engine may use its own
// fault handlers, which must keep working.
void install_signal_handlers() {
  static char alt_stack[64 * 1024];
  static bool alt_done = false;
  if (!alt_done) {
    stack_t ss{};
    ss.ss_sp = alt_stack;
    ss.ss_size = sizeof(alt_stack);
    alt_done = ::sigaltstack(&ss, nullptr) == 0;
  }
  for (int sig : kFatalSignals) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) != 0) continue;
    bool plain = (old.sa_flags & SA_SIGINFO) == 0;
    if (!plain || (old.sa_handler != SIG_DFL && old.sa_handler != on_fatal_signal)) continue;
    struct sigaction act {};
    act.sa_handler = on_fatal_signal;
    act.sa_flags = SA_ONSTACK;
    sigemptyset(&act.sa_mask);
    (void)::sigaction(sig, &act, nullptr);
  }
}

}  // namespace

void install_panic_hook(const std::filesystem::path& error_log) {
  const HookState* state = nullptr;
  {
    std::lock_guard<std::mutex> lock(installed_mu);
    std::deque<HookState>& states = installed_states();
    for (const HookState& s : states) {
      if (s.log == error_log) state = &s;
    }
    if (state == nullptr) {
      state = &states.emplace_back(HookState{error_log, error_log.parent_path().parent_path(),
                                             error_log.parent_path().string(),
                                             rotated_error_log_path(error_log).string()});
    }
  }
  g_state.store(state);
  std::set_terminate(on_terminate);
  install_signal_handlers();
}

std::filesystem::path panic_hook_log_path() {
  const HookState* state = g_state.load();
  return state == nullptr ? std::filesystem::path() : state->log;
}

std::string source_location_text(const std::source_location& where) {
  return std::string(where.file_name()) + ":" + std::to_string(where.line()) + ":" +
         std::to_string(where.column());
}

std::string panic_text(std::string_view place, std::optional<std::string_view> message) {
  std::string text = "panicked at ";
  text += place;
  if (message.has_value()) {
    text += ":\n";
    text += *message;
  }
  return text;
}

void panic(std::string_view message, std::source_location where) {
  enter_hook();
  std::optional<std::string_view> text;
  if (!message.empty()) text = message;
  record(panic_text(source_location_text(where), text));
  end_process();
}

}  // namespace pdv
