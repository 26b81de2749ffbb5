/*
 * Runs one application window around a WebKit view: loads its page with the host bridge injected,
 * passes messages between the page and the Shell, refuses foreign navigation and reacts when the
 * web process ends. GTK and WebKit signals arrive in static callbacks that are given the
 * ShellWindow as a raw pointer. The delayed close steps hold just a weak reference to the GTK
 * window, which may be gone by the time they run. A close request, its time limit and the handling
 * of an ended page share closing_, going_ and close_round_.
 */
#include "shell/shell_window.h"

#include <atomic>

#include "shell/app_icon.h"
#include "shell/bridge_script.h"
#include "shell/main_thread.h"
#include "shell/shell.h"
#include "telemetry/error_log.h"

namespace pdv {
namespace {

// Destroys the window behind "ref" when it still exists; frees the ref.
void destroy_weak(GWeakRef* ref) {
  // g_weak_ref_get returns a strong reference, so the widget stays valid through
  // gtk_widget_destroy; the unref at the end gives it back.
  GtkWidget* w = GTK_WIDGET(g_weak_ref_get(ref));
  g_weak_ref_clear(ref);
  delete ref;
  if (w == nullptr) return;
  gtk_widget_destroy(w);
  g_object_unref(w);
}

void release_weak(GWeakRef* ref) {
  g_weak_ref_clear(ref);
  delete ref;
}

// Whether a failed close hook call is logged: in the shell's test mode
// only. The callback has no way back to the shell.
std::atomic<bool> log_hook_failures{false};

// The GWeakRef sits on the heap because GLib tracks it by address, so it must not be moved. The
// receiver owns it and must end it exactly once, through destroy_weak, release_weak or keep_open.
GWeakRef* weak_to(GtkWindow* window) {
  auto* ref = new GWeakRef;
  g_weak_ref_init(ref, window);
  return ref;
}

// build_window stores the ShellWindow on the GTK window under this key, so that a callback holding
// a weak reference alone can find its object.
constexpr char kSelfKey[] = "pdv-shell-window";

// The error log's kind for a page whose web process ended.
constexpr char kPageEndKind[] = "tela";

PageEnd page_end_of(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
      return PageEnd::kCrashed;
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return PageEnd::kMemoryLimit;
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
      return PageEnd::kEndedByProgram;
  }
  return PageEnd::kCrashed;
}

// One close request: the window (weakly) and which request it was, so that
// the time limit of a request the page turned down closes nothing.
struct CloseRound {
  // Owned by the round: the time limit's callback frees it before deleting the round.
  GWeakRef* window;
  unsigned round;
};

}  // namespace

ShellWindow::ShellWindow(Shell& shell, const WindowDef& def) : shell_(shell), label_(def.label) {
  require_main_thread("ShellWindow");
  // The view must exist before build_window, which sizes it and puts it into the window.
  build_view(def);
  build_window(def);
  page_uri_ = std::string(kOrigin) + def.page;
  // Loading comes last, when the bridge script and the signal handlers are in place for the page's
  // first messages.
  webkit_web_view_load_uri(view_, page_uri_.c_str());
}

ShellWindow::~ShellWindow() {
  require_main_thread("~ShellWindow");
  // The web view and its content manager may outlive this object.
  g_signal_handlers_disconnect_by_data(ucm_, this);
  g_signal_handlers_disconnect_by_data(view_, this);
  // These two references were taken in build_view; the window's container holds its own on the
  // view.
  g_object_unref(ucm_);
  g_object_unref(view_);
}

void ShellWindow::build_view(const WindowDef& def) {
  WebKitUserContentManager* ucm = webkit_user_content_manager_new();
  ucm_ = ucm;
  std::string source = bridge_script(def.label);
  // Injected at document start, the bridge is there before the page's own scripts run. Frames
  // inside the page do not get it.
  WebKitUserScript* script = webkit_user_script_new(
      source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(ucm, script);
  webkit_user_script_unref(script);
  webkit_user_content_manager_register_script_message_handler_with_reply(ucm, kBridgeHandler,
                                                                         nullptr);
  // The signal's detail has to be the name registered above, or on_message would not be called for
  // the page's messages.
  std::string signal = std::string("script-message-with-reply-received::") + kBridgeHandler;
  g_signal_connect(ucm, signal.c_str(), G_CALLBACK(on_message), this);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, shell_.options().devtools);
  // Built with g_object_new because the context, the content manager, the automation flag and the
  // content security policy can be set only while the view is constructed.
  view_ = WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", shell_.web_context_, "user-content-manager", ucm,
      "settings", settings, "is-controlled-by-automation", shell_.options().automation,
      "default-content-security-policy", shell_.context().page_csp.c_str(), nullptr));
  g_object_unref(settings);
  // Turns the new widget's floating reference into one this object owns, so the view outlives its
  // removal from the window in show_given_up.
  g_object_ref_sink(view_);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_, "create", G_CALLBACK(on_create), this);
  g_signal_connect(view_, "user-message-received", G_CALLBACK(on_user_message), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  // A close asked of the view itself (the automation driver) is a user's
  // close request.
  g_signal_connect_swapped(view_, "close", G_CALLBACK(+[](ShellWindow* w) { w->request_close(); }),
                           this);
}

void ShellWindow::build_window(const WindowDef& def) {
  window_ = GTK_WINDOW(gtk_application_window_new(shell_.app_));
  g_object_set_data(G_OBJECT(window_), kSelfKey, this);
  gtk_window_set_title(window_, def.title.c_str());
  gtk_window_set_default_size(window_, def.width, def.height);
  GdkGeometry hints{};
  hints.min_width = def.min_width;
  hints.min_height = def.min_height;
  gtk_window_set_geometry_hints(window_, nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_widget_set_size_request(GTK_WIDGET(view_), def.min_width, def.min_height);
  GdkPixbuf* icon = make_app_icon(128);
  gtk_window_set_icon(window_, icon);
  g_object_unref(icon);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  gtk_widget_show_all(GTK_WIDGET(window_));
}

// Listeners are keyed by id, so several may name the same event; it counts as listened to until
// the last of them is removed.
bool ShellWindow::listens(const std::string& event) const {
  for (const auto& [id, name] : listeners_) {
    if (name == event) return true;
  }
  return false;
}

void ShellWindow::request_close() {
  require_main_thread("ShellWindow::request_close");
  // A second request while the hook is still running is dropped, so one round is open at a time.
  if (closing_) return;
  // With no hook to ask, the window can go. It goes from an idle callback because this may be
  // running inside the window's delete-event or the view's close signal.
  if (!listens(kCloseEvent)) return destroy_soon();
  closing_ = true;
  unsigned round = ++close_round_;
  shell_.log("close hook " + label_);
  log_hook_failures = shell_.options().test_mode;
  // Whichever comes first, the hook's end or the time limit, destroys the
  // window; the other finds it gone.
  webkit_web_view_call_async_javascript_function(
      view_, "return window.__pdvHostClose();", -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer ref) {
        // Only the hook's own end closes the window here. A call that ends in
        // an error (WebKit gives up on a pending call while other script
        // messages are answered) leaves the closing to the time limit.
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(source), result, &error);
        // The page answers false when changes are not stored yet: it asks
        // the operator, and the window stays until told otherwise.
        bool keep = value != nullptr && jsc_value_is_boolean(value) && !jsc_value_to_boolean(value);
        if (value != nullptr) g_object_unref(value);
        if (error != nullptr) {
          if (log_hook_failures) {
            g_printerr("pdv-shell: close hook call failed: %s\n", error->message);
          }
          g_error_free(error);
          // closing_ stays true here, so the time limit still recognises its round and destroys
          // the window.
          release_weak(static_cast<GWeakRef*>(ref));
          return;
        }
        // keep is true for a real boolean false alone; undefined, null or 0 from the hook lets the
        // window go.
        if (keep) return keep_open(static_cast<GWeakRef*>(ref));
        destroy_weak(static_cast<GWeakRef*>(ref));
      },
      weak_to(window_));
  // The timer gets a weak reference of its own, since the hook's callback frees the other one
  // whenever it ends.
  g_timeout_add_seconds(
      kCloseHookSeconds,
      [](gpointer data) -> gboolean {
        auto* r = static_cast<CloseRound*>(data);
        GtkWidget* w = GTK_WIDGET(g_weak_ref_get(r->window));
        auto* self = w != nullptr ? static_cast<ShellWindow*>(g_object_get_data(G_OBJECT(w), kSelfKey))
                                  : nullptr;
        // The round number separates an old time limit from a newer request. Say round 1 is turned
        // down after 2 seconds and the user closes again at 4: at 5 seconds the first timer finds
        // closing_ true but close_round_ 2, not 1, and does nothing. The second timer is due at 9.
        bool still_closing = self != nullptr && self->closing_ && self->close_round_ == r->round;
        if (w != nullptr) g_object_unref(w);
        if (still_closing) {
          destroy_weak(r->window);
        } else {
          release_weak(r->window);
        }
        delete r;
        return G_SOURCE_REMOVE;
      },
      new CloseRound{weak_to(window_), round});
}

void ShellWindow::keep_open(GWeakRef* ref) {
  GtkWidget* w = GTK_WIDGET(g_weak_ref_get(ref));
  release_weak(ref);
  if (w == nullptr) return;
  auto* self = static_cast<ShellWindow*>(g_object_get_data(G_OBJECT(w), kSelfKey));
  g_object_unref(w);
  if (self == nullptr) return;
  // Lets the next request_close through, and makes the timer still running for this round find
  // nothing to close.
  self->closing_ = false;
  self->shell_.log("close kept " + self->label_);
}

void ShellWindow::destroy() {
  require_main_thread("ShellWindow::destroy");
  // Set before the destruction starts, so that a web process ending during it is reported to the
  // reload rule as closing.
  going_ = true;
  // Emits "destroy" at once, and on_destroy then hands this object to the Shell; no member is
  // touched after this call.
  gtk_widget_destroy(GTK_WIDGET(window_));
}

void ShellWindow::destroy_soon() {
  going_ = true;
  // The window may be destroyed by another path before the idle callback runs; the weak reference
  // then comes back empty and is merely freed.
  g_idle_add(
      [](gpointer ref) -> gboolean {
        destroy_weak(static_cast<GWeakRef*>(ref));
        return G_SOURCE_REMOVE;
      },
      weak_to(window_));
}

void ShellWindow::present() {
  require_main_thread("ShellWindow::present");
  gtk_window_deiconify(window_);
  gtk_window_present(window_);
}

void ShellWindow::toggle_maximize() {
  if (gtk_window_is_maximized(window_)) {
    gtk_window_unmaximize(window_);
  } else {
    gtk_window_maximize(window_);
  }
}

void ShellWindow::start_dragging() {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
  int x = 0, y = 0;
  // This method is given no button event, so the pointer's position is read from the device, in
  // the root coordinates the drag call expects. Button 1 and GDK_CURRENT_TIME fill in for the
  // event's other fields.
  gdk_device_get_position(pointer, nullptr, &x, &y);
  gtk_window_begin_move_drag(window_, 1, x, y, GDK_CURRENT_TIME);
}

void ShellWindow::deliver(const std::string& event, const std::string& payload_json) {
  require_main_thread("ShellWindow::deliver");
  // The event name is encoded as a JSON string, while the payload is pasted in as it is and must
  // already be valid JSON. Event "x" with payload {"n":1} becomes window.__pdvHostEvent("x",
  // {"n":1});
  std::string code = "window.__pdvHostEvent(" + canonical_text(Json(event)) + ", " +
                     payload_json + ");";
  // No callback is passed, so an error thrown by the page's event hook is not reported here.
  webkit_web_view_evaluate_javascript(view_, code.c_str(), -1, nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
}

gboolean ShellWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  // The TRUE below stops GTK's default handling, which would destroy the window before the page's
  // hook had answered.
  static_cast<ShellWindow*>(self)->request_close();
  return TRUE;  // request_close destroys the window itself
}

void ShellWindow::on_destroy(GtkWidget*, gpointer self) {
  auto* w = static_cast<ShellWindow*>(self);
  w->shell_.window_destroyed(w);
}

gboolean ShellWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                       WebKitPolicyDecisionType type, gpointer self) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  // FALSE leaves the decision to WebKit's default; TRUE means it was settled here. Response
  // decisions take the default.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // A navigation without a URI is refused too, and logged with an empty address.
  if (uri != nullptr && is_own_uri(uri)) return FALSE;
  static_cast<ShellWindow*>(self)->shell_.log(std::string("navigation refused ") +
                                               (uri ? uri : ""));
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

GtkWidget* ShellWindow::on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) {
  return nullptr;  // no page opens windows of its own
}

gboolean ShellWindow::on_message(WebKitUserContentManager*, JSCValue* value,
                                 WebKitScriptMessageReply* reply, gpointer self) {
  auto* w = static_cast<ShellWindow*>(self);
  w->shell_.handle_message(*w, value, reply);
  return TRUE;
}

gboolean ShellWindow::on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer self) {
  auto* w = static_cast<ShellWindow*>(self);
  // The Shell's answer goes back to WebKit, which treats the message as unhandled when it is
  // FALSE.
  return w->shell_.handle_text_message(*w, message);
}

void ShellWindow::on_web_process_terminated(WebKitWebView*,
                                            WebKitWebProcessTerminationReason reason,
                                            gpointer self) {
  static_cast<ShellWindow*>(self)->page_ended(page_end_of(reason));
}

void ShellWindow::page_ended(PageEnd why) {
  require_main_thread("ShellWindow::page_ended");
  // The page that listened is gone; the page loaded next listens anew, and
  // until then a close request has no hook to wait for.
  listeners_.clear();
  // Three ways of going away count as closing: a request waiting for its hook, a destruction
  // already decided, and the whole shell quitting.
  bool closing = closing_ || going_ || shell_.quitting();
  AfterPageEnd after = reload_rule_.page_ended(why, closing, PageReloadRule::Clock::now());
  std::string text = page_end_log_text(label_, why, after);
  shell_.log("page ended: " + text);
  Result<std::filesystem::path> dir = shell_.platform_.data_dir();
  // When the data directory cannot be had, the shell's own log is the sole record.
  if (dir.ok()) log_error(error_log_path(dir.value()), kPageEndKind, text);
  if (after == AfterPageEnd::kReload) {
    // The bridge script belongs to the content manager, so it is injected again into the reloaded
    // page.
    webkit_web_view_load_uri(view_, page_uri_.c_str());
  } else if (after == AfterPageEnd::kGiveUp) {
    show_given_up();
  }
}

void ShellWindow::show_given_up() {
  // The view stays ours (view_ holds a reference) until this object goes.
  gtk_container_remove(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  // A GtkWindow holds a single child, which is why the view had to leave before the label can be
  // added.
  GtkWidget* label = gtk_label_new(nullptr);
  char* markup = g_markup_printf_escaped("<span size=\"x-large\">%s</span>", kPageGivenUpText);
  gtk_label_set_markup(GTK_LABEL(label), markup);
  g_free(markup);
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
  gtk_widget_set_margin_start(label, 48);
  gtk_widget_set_margin_end(label, 48);
  gtk_container_add(GTK_CONTAINER(window_), label);
  // The label is created after build_window's gtk_widget_show_all, so it needs showing by itself.
  gtk_widget_show(label);
  shell_.log(std::string("page given up ") + label_ + ": " + kPageGivenUpText);
}

}  // namespace pdv
