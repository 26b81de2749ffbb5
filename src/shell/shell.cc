#include "shell/shell.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "lib/data_folder_lock.h"
#include "lib/setup.h"
#include "shell/bench_commands.h"
#include "shell/main_thread.h"
#include "shell/page_channel.h"
#include "shell/scheme_handler.h"
#include "shell/shell_window.h"

namespace pdv {
namespace {

// Name the program reports to WebKitWebDriver; the tests' browserName.
constexpr char kAutomationName[] = "pdv-tarvo";

// How long a start waits for the data folder: a copy closed a moment ago
// may still be writing its last save.
constexpr std::chrono::milliseconds kLockWait(3000);

}  // namespace

Shell::Shell(AppContext ctx, ShellOptions options)
    : ctx_(std::move(ctx)), options_(options), platform_(*this, options.test_mode),
      core_(platform_),
      bench_(CommandContext{platform_, core_.db, core_.auth, core_.ext}, bench_command_table(),
             core_.pool) {}

Shell::~Shell() {
  windows_.clear();
  if (web_context_ != nullptr) g_object_unref(web_context_);
  if (app_ != nullptr) g_object_unref(app_);
}

int Shell::run() {
  GApplicationFlags flags = options_.automation ? G_APPLICATION_NON_UNIQUE : G_APPLICATION_DEFAULT_FLAGS;
  app_ = gtk_application_new(ctx_.identifier.c_str(), flags);
  g_signal_connect(app_, "activate", G_CALLBACK(on_activate), this);
  // Our own options are read in main; GApplication sees none.
  char* argv0 = const_cast<char*>("pdv-tarvo");
  int status = g_application_run(G_APPLICATION(app_), 1, &argv0);
  if (exit_code_ >= 0) status = exit_code_;
  // The windows are gone, and with them any page that would still ask.
  store_held_at_exit(platform_, core_.db, core_.auth);
  log("exit " + std::to_string(status));
  return status;
}

void Shell::on_activate(GtkApplication*, gpointer self) {
  auto* shell = static_cast<Shell*>(self);
  if (shell->web_context_ != nullptr) {
    // A later copy of the program was started: bring ours forward.
    if (ShellWindow* main = shell->window("main")) main->present();
    shell->log("second instance: main window presented");
    return;
  }
  shell->web_context_ = webkit_web_context_new();
  // The program speaks Brazilian Portuguese only: date and month fields,
  // navigator.language and Intl follow pt-BR whatever the desktop's locale.
  const gchar* const languages[] = {"pt-BR", nullptr};
  webkit_web_context_set_preferred_languages(shell->web_context_, languages);
  register_app_scheme(*shell, shell->web_context_);
  shell->use_page_extension();
  if (shell->options_.bench) shell->start_stall_meter();
  if (shell->options_.automation) {
    // Nothing is shown until the driver asks for its browsing context.
    webkit_web_context_set_automation_allowed(shell->web_context_, TRUE);
    g_signal_connect(shell->web_context_, "automation-started",
                     G_CALLBACK(on_automation_started), shell);
    g_application_hold(G_APPLICATION(shell->app_));
    shell->held_ = true;
    return;
  }
  shell->start_main_window();
}

void Shell::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                  gpointer self) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, kAutomationName);
  webkit_application_info_set_version(info, 0, 2, 13);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_view), self);
}

WebKitWebView* Shell::on_automation_view(WebKitAutomationSession*, gpointer self) {
  auto* shell = static_cast<Shell*>(self);
  if (shell->window("main") == nullptr) shell->start_main_window();
  if (shell->held_) {
    shell->held_ = false;
    g_application_release(G_APPLICATION(shell->app_));
  }
  ShellWindow* main = shell->window("main");
  return main != nullptr ? main->view() : nullptr;
}

void Shell::use_page_extension() {
  // Without it, long texts go through the script message handler.
  if (!options_.page_extension) return log("page extension off");
  char* exe = g_file_read_link("/proc/self/exe", nullptr);
  if (exe == nullptr) return log("page extension off: no executable path");
  char* dir = g_path_get_dirname(exe);
  char* folder = g_build_filename(dir, kPageExtensionFolder, nullptr);
  char* file = g_build_filename(folder, PDV_PAGE_EXTENSION_FILE, nullptr);
  if (g_file_test(file, G_FILE_TEST_IS_REGULAR)) {
    webkit_web_context_set_web_extensions_directory(web_context_, folder);
    log(std::string("page extension ") + file);
  } else {
    log(std::string("page extension missing: ") + file);
  }
  g_free(file);
  g_free(folder);
  g_free(dir);
  g_free(exe);
}

bool Shell::take_data_folder() {
  Result<std::filesystem::path> dir = platform_.data_dir();
  if (!dir.ok()) return true;  // set-up reports it with its own text
  Result<std::unique_ptr<DataFolderLock>> lock = lock_data_folder(dir.value(), kLockWait);
  if (lock.ok()) {
    data_folder_lock_ = std::move(lock).value();
    return true;
  }
  log("data folder in use by another copy");
  // No window holds the application while the box is up.
  g_application_hold(G_APPLICATION(app_));
  std::thread([this] {
    platform_.show_error_box(kAlreadyOpenTitle, kAlreadyOpenText);
    if (!platform_.request_exit(0)) std::_Exit(0);
  }).detach();
  return false;
}

void Shell::start_main_window() {
  if (!take_data_folder()) return;
  create_window(ctx_.main_window);
  // The window exists; its page's requests wait on this loop until set-up
  // has returned.
  if (options_.refuse_store) {
    std::thread([this] {
      show_startup_error(platform_, "Não foi possível abrir o banco: recusado por esta versão",
                         false);
    }).detach();
  } else {
    setup(platform_, core_.db);
  }
  log("ready");
}

ShellWindow* Shell::window(const std::string& label) {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.get();
}

ShellWindow* Shell::create_window(const WindowDef& def) {
  require_main_thread("Shell::create_window");
  auto w = std::make_unique<ShellWindow>(*this, def);
  ShellWindow* raw = w.get();
  windows_[def.label] = std::move(w);
  log("window created " + def.label);
  return raw;
}

Status Shell::open_window(const std::string& label) {
  require_main_thread("Shell::open_window");
  if (ShellWindow* w = window(label)) {
    w->present();
    return Status::Ok();
  }
  if (label == ctx_.customer_window.label) {
    create_window(ctx_.customer_window);
    return Status::Ok();
  }
  return Error::NotFound("Janela desconhecida: " + label);
}

void Shell::destroy_window(const std::string& label) {
  if (ShellWindow* w = window(label)) w->destroy();
}

void Shell::window_destroyed(ShellWindow* w) {
  require_main_thread("Shell::window_destroyed");
  std::string label = w->label();
  auto it = windows_.find(label);
  if (it == windows_.end() || it->second.get() != w) return;
  std::unique_ptr<ShellWindow> gone = std::move(it->second);
  windows_.erase(it);
  log("window destroyed " + label);
  // The customer window never outlives the main one.
  if (label == ctx_.main_window.label) destroy_window(ctx_.customer_window.label);
}

void Shell::deliver_event(const std::string& event, const std::string& payload_json,
                          const std::string& only) {
  require_main_thread("Shell::deliver_event");
  for (auto& [label, w] : windows_) {
    if (!only.empty() && label != only) continue;
    if (w->listens(event)) w->deliver(event, payload_json);
  }
}

void Shell::quit_with(int code) {
  require_main_thread("Shell::quit_with");
  exit_code_ = code;
  quitting_ = true;
  g_application_quit(G_APPLICATION(app_));
}

void Shell::log(const std::string& line) const {
  if (!options_.test_mode) return;
  std::fprintf(stderr, "pdv-shell: %s\n", line.c_str());
  std::fflush(stderr);
}

namespace {

// The processor time the calling thread has used, in microseconds.
int64_t thread_cpu_us() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

}  // namespace

void Shell::start_stall_meter() {
  last_tick_us_ = g_get_monotonic_time();
  last_tick_cpu_us_ = thread_cpu_us();
  g_timeout_add(2, [](gpointer self) -> gboolean {
    auto* shell = static_cast<Shell*>(self);
    int64_t now = g_get_monotonic_time();
    int64_t cpu = thread_cpu_us();
    note_main_loop_gap(now - shell->last_tick_us_, cpu - shell->last_tick_cpu_us_);
    shell->last_tick_us_ = now;
    shell->last_tick_cpu_us_ = cpu;
    return G_SOURCE_CONTINUE;
  }, this);
}

}  // namespace pdv
