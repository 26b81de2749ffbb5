// ShellWindow: one native window with its web view, its own content
// manager (so the host knows which window a message came from), its event
// listeners and its close request.
//
// Threads: main thread only, as the GTK window and web view it holds.
#ifndef PDV_SHELL_SHELL_WINDOW_H_
#define PDV_SHELL_SHELL_WINDOW_H_

#include <cstdint>
#include <map>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/app_context.h"
#include "shell/page_reload_rule.h"

namespace pdv {

class Shell;

// How long the page's close hook may take before the window goes anyway.
inline constexpr unsigned kCloseHookSeconds = 5;

class ShellWindow {
 public:
  ShellWindow(Shell& shell, const WindowDef& def);
  ShellWindow(const ShellWindow&) = delete;
  ShellWindow& operator=(const ShellWindow&) = delete;
  ~ShellWindow();

  const std::string& label() const { return label_; }
  GtkWindow* gtk() const { return window_; }
  WebKitWebView* view() const { return view_; }

  void add_listener(int64_t id, const std::string& event) { listeners_[id] = event; }
  void remove_listener(int64_t id) { listeners_.erase(id); }
  bool listens(const std::string& event) const;

  // The user (or the page) asks to close: the page's close hook runs
  // first when it has one, then the window is destroyed, unless the hook
  // answers false (changes not stored: the page asks the operator).
  void request_close();
  void destroy();
  // Destroys the window from the main loop's next turn: safe inside one of
  // the window's own signals.
  void destroy_soon();
  void present();
  void toggle_maximize();
  void start_dragging();
  // Calls the page's event hook; "payload_json" is checked JSON text.
  void deliver(const std::string& event, const std::string& payload_json);

 private:
  void build_view(const WindowDef& def);
  void build_window(const WindowDef& def);
  // The page turned the close request behind "ref" down; frees "ref".
  static void keep_open(GWeakRef* ref);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer);
  static gboolean on_message(WebKitUserContentManager*, JSCValue* value,
                             WebKitScriptMessageReply* reply, gpointer self);
  static gboolean on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer self);
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                        gpointer self);
  // The page's web process ended: logs why, then loads the page again or,
  // when it keeps dying, shows kPageGivenUpText in the window's place.
  void page_ended(PageEnd why);
  void show_given_up();

  Shell& shell_;
  std::string label_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  WebKitUserContentManager* ucm_ = nullptr;
  std::map<int64_t, std::string> listeners_;
  std::string page_uri_;
  PageReloadRule reload_rule_;
  bool closing_ = false;
  // Set once the window is to be destroyed, whatever its page says.
  bool going_ = false;
  // Counts close requests; a time limit only ends its own request.
  unsigned close_round_ = 0;
};

}  // namespace pdv

#endif  // PDV_SHELL_SHELL_WINDOW_H_
