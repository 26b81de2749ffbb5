// The page-to-host channel: messages from the pages, the shell's own
// operations, and command calls handed to the dispatcher off the main loop.
#include <cstring>
#include <memory>

#include "shell/bench_commands.h"
#include "shell/main_thread.h"
#include "shell/shell.h"
#include "shell/shell_window.h"
#include "util/canonical_json.h"

namespace pdv {
namespace {

// An answer made ready off the main loop, so that the main loop only hands
// it to the page.
struct Answer {
  bool ok = false;
  bool is_string = false;
  std::string text;  // JSON text, the string itself, or the error text
};

Answer make_answer(const Result<Json>& r) {
  Answer a;
  a.ok = r.ok();
  if (!a.ok) {
    a.text = r.error().text();
  } else if (r.value().is_string()) {
    a.is_string = true;
    a.text = r.value().get<std::string>();
  } else {
    a.text = canonical_text(r.value());
  }
  return a;
}

// The arguments of a call: its one text argument as sent, or the JSON
// payload, read by the fast reader when it is an object of texts.
Result<Json> command_args(std::string_view payload, const std::string& text_arg) {
  if (!text_arg.empty()) {
    Json args = Json::object();
    args[text_arg] = std::string(payload);
    return args;
  }
  if (payload.empty()) return Json::object();
  std::optional<Json> texts = parse_text_object(payload);
  if (texts) return std::move(*texts);
  return parse_json(payload);
}

void reply_now(WebKitScriptMessageReply* reply, JSCValue* value) {
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
}

void reply_null(WebKitScriptMessageReply* reply, JSCContext* js) {
  reply_now(reply, jsc_value_new_null(js));
}

}  // namespace

// The reply of one call, held until its answer is ready.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* js)
      : reply_(webkit_script_message_reply_ref(reply)), js_(JSC_CONTEXT(g_object_ref(js))) {}
  ~PendingReply() {
    webkit_script_message_reply_unref(reply_);
    g_object_unref(js_);
  }
  WebKitScriptMessageReply* reply() const { return reply_; }
  JSCContext* js() const { return js_; }
  // REQUIRES: on the main loop.
  void send(const Answer& a) {
    if (!a.ok) return webkit_script_message_reply_return_error_message(reply_, a.text.c_str());
    JSCValue* value;
    if (a.is_string) {
      GBytes* bytes = g_bytes_new(a.text.data(), a.text.size());
      value = jsc_value_new_string_from_bytes(js_, bytes);
      g_bytes_unref(bytes);
    } else {
      value = jsc_value_new_from_json(js_, a.text.c_str());
    }
    webkit_script_message_reply_return_value(reply_, value);
    g_object_unref(value);
  }

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* js_;
};

void Shell::handle_message(ShellWindow& from, JSCValue* value, WebKitScriptMessageReply* reply) {
  if (!jsc_value_is_string(value)) {
    return webkit_script_message_reply_return_error_message(reply, kNotTextMessage);
  }
  // Turning a long string into UTF-8 takes long (160 ms at 50 MB), so it
  // runs on the reader thread; JavaScriptCore locks its VM for each call.
  // The reader keeps the arrival order and hands shell operations back.
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
  g_object_ref(value);
  std::string label = from.label();
  reader_.post([this, value, pending, label] {
    GBytes* bytes = jsc_value_to_string_as_bytes(value);
    g_object_unref(value);
    gsize size = 0;
    const char* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    Result<BridgeMessage> m = parse_bridge_message(std::string_view(data, size));
    if (!m.ok()) {
      g_bytes_unref(bytes);
      Answer a{false, false, m.error().text()};
      return on_main([pending, a] { pending->send(a); });
    }
    if (m.value().op == "invoke") return invoke(label, bytes, m.value(), pending);
    BridgeMessage msg = m.value();
    std::string payload(msg.payload);
    g_bytes_unref(bytes);
    on_main([this, msg, payload, pending, label]() mutable {
      msg.payload = payload;
      ShellWindow* w = window(label);
      if (w == nullptr) return;
      handle_shell_op(*w, msg, pending->reply(), pending->js());
    });
  });
}

void Shell::invoke(const std::string& label, GBytes* bytes, const BridgeMessage& m,
                   std::shared_ptr<PendingReply> pending) {
  std::string name = m.name;
  std::string_view payload = m.payload;
  std::string text_arg = m.text_arg;
  log("invoke " + name + " (" + label + ")");
  commands_.post([this, bytes, payload, name, text_arg, label, pending] {
    auto answer = [pending](Result<Json> r) {
      auto a = std::make_shared<Answer>(make_answer(r));
      on_main([pending, a] { pending->send(*a); });
    };
    Result<Json> args = command_args(payload, text_arg);
    g_bytes_unref(bytes);
    if (!args.ok()) return answer(args.error());
    Dispatcher& to = options_.bench && bench_.find(name) ? bench_ : core_.dispatcher;
    CommandCall call{name, std::move(args).value(), label, answer};
    if (!to.dispatch_command(std::move(call))) {
      answer(Error::NotFound(command_not_found_text(name)));
    }
  });
}

void Shell::handle_shell_op(ShellWindow& from, const BridgeMessage& m,
                            WebKitScriptMessageReply* reply, JSCContext* js) {
  const std::string& op = m.op;
  if (options_.test_mode && op == "test.openWindow") {
    Status opened = open_window(m.target);
    if (!opened.ok()) {
      return webkit_script_message_reply_return_error_message(reply,
                                                              opened.error().text().c_str());
    }
    return reply_null(reply, js);
  }
  if (!window_allows(from.label(), op)) {
    std::string text = op.rfind("window.", 0) == 0 || op == "emit" || op == "emitTo" ||
                               op == "listen" || op == "unlisten"
                           ? not_allowed_text(op)
                           : command_not_found_text(op);
    return webkit_script_message_reply_return_error_message(reply, text.c_str());
  }
  if (op == "emit" || op == "emitTo") {
    Result<std::string> payload = clean_payload(m.payload);
    if (!payload.ok() || m.event.empty() || m.event.rfind("pdv:", 0) == 0) {
      return webkit_script_message_reply_return_error_message(reply, "Evento inválido.");
    }
    deliver_event(m.event, payload.value(), op == "emitTo" ? m.target : std::string());
    return reply_null(reply, js);
  }
  if (op == "listen") {
    int64_t id = next_listener_++;
    from.add_listener(id, m.event);
    return reply_now(reply, jsc_value_new_number(js, static_cast<double>(id)));
  }
  if (op == "unlisten") {
    from.remove_listener(m.id);
    return reply_null(reply, js);
  }
  // Window operations on the page's own window. Answer first: the window
  // may be gone right after.
  reply_null(reply, js);
  if (op == "window.close") return from.request_close();
  if (op == "window.destroy") return from.destroy_soon();
  if (op == "window.minimize") return gtk_window_iconify(from.gtk());
  if (op == "window.toggleMaximize") return from.toggle_maximize();
  if (op == "window.startDragging") return from.start_dragging();
}

}  // namespace pdv
