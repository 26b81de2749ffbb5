/*
 * Turns the host core's requests into tasks on the main loop, in two ways. Dialogs and window
 * opening block the caller until the task calls done, so their results can travel through the
 * caller's own variables. Exit, window destruction and events are only queued when they come from
 * another thread, so those tasks hold copies of what they need. In test mode the dialogs never
 * reach GTK.
 */
#include "shell/gtk_platform.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "lib/app_identity.h"
#include "shell/main_thread.h"
#include "shell/shell.h"
#include "shell/shell_window.h"

namespace pdv {
namespace {

// Null when there is no main window; GTK accepts a null parent, so a dialog can still be shown
// without one.
GtkWindow* main_gtk_window(Shell& shell) {
  ShellWindow* w = shell.window("main");
  return w != nullptr ? w->gtk() : nullptr;
}

std::optional<std::filesystem::path> canned_path(const char* env) {
  const char* v = std::getenv(env);
  if (v == nullptr || v[0] == '\0') return std::nullopt;
  return std::filesystem::path(v);
}

}  // namespace

Result<std::filesystem::path> GtkPlatform::data_dir() { return xdg_data_dir(kAppIdentifier); }

void GtkPlatform::show_error_box(const std::string& title, const std::string& text) {
  if (test_mode_) {
    std::fprintf(stderr, "pdv-dialog: error box: %s\n%s\npdv-dialog: end\n", title.c_str(),
                 text.c_str());
    std::fflush(stderr);
    const std::string& until = shell_.options().dialog_close_file;
    if (until.empty()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(shell_.options().dialog_ms));
      return;
    }
    // With an error code, exists reports a failed check as false instead of throwing, and the wait
    // goes on.
    std::error_code ignored;
    while (!std::filesystem::exists(until, ignored)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return;
  }
  on_main_and_wait([this, title, text](std::function<void()> done) {
    // The text goes through "%s" because GTK reads this argument as a printf format: a "%" in a
    // message must not be taken as a directive.
    GtkWidget* box = gtk_message_dialog_new(main_gtk_window(shell_), GTK_DIALOG_MODAL,
                                            GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, "%s",
                                            text.c_str());
    gtk_window_set_title(GTK_WINDOW(box), title.c_str());
    // The dialog is answered after this task has returned, so done is moved to the heap for the
    // signal handler. The closure's notify frees it.
    auto* keep = new std::function<void()>(std::move(done));
    g_signal_connect_data(
        box, "response", G_CALLBACK(+[](GtkDialog* d, int, gpointer f) {
          // GLib holds the closure while its handler runs, so f outlives the dialog destroyed
          // here. Closing the box also sends a response, which releases the waiting caller just as
          // OK does.
          gtk_widget_destroy(GTK_WIDGET(d));
          (*static_cast<std::function<void()>*>(f))();
        }),
        keep, [](gpointer f, GClosure*) { delete static_cast<std::function<void()>*>(f); },
        GConnectFlags(0));
    gtk_widget_show(box);
  });
}

std::vector<std::string> GtkPlatform::net_probe_addresses() {
  const std::optional<std::string>& probes = shell_.options().net_probes;
  // An option set to an empty text still counts as set; only an absent one falls back to the base
  // class's list.
  return probes ? probe_address_list(*probes) : Platform::net_probe_addresses();
}

bool GtkPlatform::request_exit(int code) {
  // True says the request was taken: from another thread, this returns before the shell has begun
  // to quit.
  on_main([this, code] { shell_.quit_with(code); });
  return true;
}

Result<std::optional<std::filesystem::path>> GtkPlatform::pick_file(
    const std::string& title, const std::string& filter_name,
    const std::vector<std::string>& patterns) {
  if (test_mode_) return canned_path("PDV_TEST_PICK_FILE");
  return pick(title, false, filter_name, patterns);
}

Result<std::optional<std::filesystem::path>> GtkPlatform::pick_folder(const std::string& title) {
  if (test_mode_) return canned_path("PDV_TEST_PICK_FOLDER");
  return pick(title, true, "", {});
}

Result<std::optional<std::filesystem::path>> GtkPlatform::pick(
    const std::string& title, bool folder, const std::string& filter_name,
    const std::vector<std::string>& patterns) {
  std::optional<std::filesystem::path> chosen;
  on_main_and_wait([&](std::function<void()> done) {
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
        title.c_str(), main_gtk_window(shell_),
        folder ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN,
        "_Abrir", "_Cancelar");
    if (!patterns.empty()) {
      // The chooser takes over the filter's floating reference, so it is not released here.
      GtkFileFilter* filter = gtk_file_filter_new();
      gtk_file_filter_set_name(filter, filter_name.c_str());
      for (const std::string& p : patterns) gtk_file_filter_add_pattern(filter, p.c_str());
      gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), filter);
    }
    // This runs a nested main loop until the user answers, so done can be called in the same task.
    // Any answer but accept leaves chosen empty: a cancel is a successful result without a path.
    if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
      char* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser));
      // The name is null when the choice has no local path, which then counts as a cancel.
      if (name != nullptr) chosen = std::filesystem::path(name);
      g_free(name);
    }
    g_object_unref(chooser);
    // Called last: it wakes the caller, whose stack holds chosen and the arguments captured by
    // reference.
    done();
  });
  return chosen;
}

Status GtkPlatform::open_window(const std::string& label) {
  Status result;
  on_main_and_wait([&](std::function<void()> done) {
    result = shell_.open_window(label);
    done();
  });
  return result;
}

void GtkPlatform::destroy_window(const std::string& label) {
  on_main([this, label] { shell_.destroy_window(label); });
}

void GtkPlatform::emit_event(const std::string& event, const Json& payload) {
  // Written out before queueing, since the caller's payload may be gone or changed by the time the
  // task runs.
  std::string text = canonical_text(payload);
  on_main([this, event, text] { shell_.deliver_event(event, text, ""); });
}

std::optional<std::string> GtkPlatform::engine_version() {
  return std::to_string(webkit_get_major_version()) + "." +
         std::to_string(webkit_get_minor_version()) + "." +
         std::to_string(webkit_get_micro_version());
}

}  // namespace pdv
