// Shell: the GtkApplication, its windows, the embedded pages and the
// channel between the pages and the host core.
//
// Threads: the Shell, its windows, the web context and every GTK, WebKit
// and JavaScriptCore object live on the main thread (main_thread.h). The
// reader thread (reader_) turns page messages' bytes into calls; the
// command thread (commands_) runs the synchronous commands one at a time;
// the host core's worker pool runs the asynchronous ones (backups, prints,
// updates, the health check). Those threads see plain bytes and strings
// only and reach the windows through on_main (GtkPlatform does so).
#ifndef PDV_SHELL_SHELL_H_
#define PDV_SHELL_SHELL_H_

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "lib/host_core.h"
#include "lib/worker_pool.h"
#include "shell/app_context.h"
#include "shell/bridge_message.h"
#include "shell/gtk_platform.h"
#include "shell/shell_switches.h"

namespace pdv {

class DataFolderLock;
struct HeldAnswer;
class PendingReply;
class ShellWindow;

class Shell {
 public:
  Shell(AppContext ctx, ShellOptions options);
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;
  ~Shell();

  // Runs the application; returns the process's exit code.
  int run();

  // The rest runs on the main loop only.
  const AppContext& context() const { return ctx_; }
  const ShellOptions& options() const { return options_; }
  ShellWindow* window(const std::string& label);
  // Un-minimises and focuses window "label" when it exists, else creates
  // it (only "main" and "customer" are known).
  Status open_window(const std::string& label);
  void destroy_window(const std::string& label);
  void window_destroyed(ShellWindow* w);
  // Sends "event" to each window listening to it; to "only" when not empty.
  void deliver_event(const std::string& event, const std::string& payload_json,
                     const std::string& only);
  void handle_message(ShellWindow& from, JSCValue* value, WebKitScriptMessageReply* reply);
  // A sealed-text message from the page's extension; false when "message"
  // is not one (another handler may take it).
  bool handle_text_message(ShellWindow& from, WebKitUserMessage* message);
  void quit_with(int code);
  // True once the application was asked to end.
  bool quitting() const { return quitting_; }
  void log(const std::string& line) const;
  // Hands an answer to the page; called on the main loop.
  using AnswerSink = std::function<void(const BridgeAnswer&)>;

 private:
  static void on_activate(GtkApplication* app, gpointer self);
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                    gpointer self);
  static WebKitWebView* on_automation_view(WebKitAutomationSession*, gpointer self);
  ShellWindow* create_window(const WindowDef& def);
  // One copy per data folder: the per-bus guard of the application cannot
  // see a copy started in another desktop session (another bus), and two
  // copies on one store overwrite each other's sales. Takes the folder's
  // lock; when another copy holds it, says so and ends the application
  // with code 0, no window shown, and returns false.
  bool take_data_folder();
  void start_main_window();
  void handle_shell_op(ShellWindow& from, const BridgeMessage& m,
                       WebKitScriptMessageReply* reply, JSCContext* js);
  // Runs command call "m" on the command thread. "held" keeps the memory
  // behind m.payload until the arguments are read.
  void invoke(const std::string& label, std::shared_ptr<const void> held, const BridgeMessage& m,
              bool strings_as_json, AnswerSink reply);
  // Hands "answer" of command "name" to "reply", later when the tests asked
  // to hold that command's answers back (test mode only).
  void deliver_answer(const std::string& name, AnswerSink reply,
                      std::shared_ptr<BridgeAnswer> answer);
  // Hands over now the answers of command "name" held back until now.
  void release_answers(const std::string& name);
  void use_page_extension();
  void start_stall_meter();

  AppContext ctx_;
  ShellOptions options_;
  GtkPlatform platform_;
  HostCore core_;
  // The synchronous commands' own thread: one at a time, in arrival order,
  // off the main loop. Declared after core_ so it stops first.
  WorkerPool commands_{1};
  // Reads each page message (UTF-8 conversion, header) off the main loop,
  // in arrival order. Declared after commands_ so it stops first.
  WorkerPool reader_{1};
  GtkApplication* app_ = nullptr;
  WebKitWebContext* web_context_ = nullptr;
  std::map<std::string, std::unique_ptr<ShellWindow>> windows_;
  std::unique_ptr<DataFolderLock> data_folder_lock_;
  int exit_code_ = -1;
  bool quitting_ = false;
  bool held_ = false;
  int64_t next_listener_ = 1;
  // Whether the stored rows were asked to be read ahead (reader thread only).
  bool warm_started_ = false;
  // Test mode: milliseconds by which each command's answer is held back,
  // so that a test can see the page while a slow store has not answered.
  std::map<std::string, int64_t> answer_delays_;
  // The answers held back and not sent yet, by command.
  std::map<std::string, std::vector<std::shared_ptr<HeldAnswer>>> held_answers_;
  // Answers the benchmark's commands (PDV_BENCH=1 only).
  Dispatcher bench_;
  int64_t last_tick_us_ = 0;
  int64_t last_tick_cpu_us_ = 0;

  friend class ShellWindow;
};

}  // namespace pdv

#endif  // PDV_SHELL_SHELL_H_
