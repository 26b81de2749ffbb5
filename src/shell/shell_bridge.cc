// The page-to-host channel: messages from the pages, the shell's own
// operations, and command calls handed to the dispatcher off the main loop.
//
// Threads: the script message replies, user messages, JavaScriptCore values
// and contexts live on the main thread (PendingReply and PendingTextReply
// are made, answered and deleted there, whichever thread drops the last
// reference). The reader thread gets the message's bytes, the command
// thread its parsed call, and both hand plain answers back with on_main.
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gio/gunixfdlist.h>

#include "shell/bench_commands.h"
#include "json/latin1_json.h"
#include "shell/main_thread.h"
#include "shell/page_channel.h"
#include "shell/sealed_text.h"
#include "shell/shell.h"
#include "shell/shell_window.h"
#include "store/shadow_warmup.h"

namespace pdv {
namespace {

void reply_now(WebKitScriptMessageReply* reply, JSCValue* value) {
  require_main_thread("reply_now");
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
}

void reply_null(WebKitScriptMessageReply* reply, JSCContext* js) {
  reply_now(reply, jsc_value_new_null(js));
}

}  // namespace

// The reply of one script message, held until its answer is ready.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* js)
      : reply_(webkit_script_message_reply_ref(reply)), js_(JSC_CONTEXT(g_object_ref(js))) {
    require_main_thread("PendingReply");
  }
  ~PendingReply() {
    require_main_thread("~PendingReply");
    webkit_script_message_reply_unref(reply_);
    g_object_unref(js_);
  }
  WebKitScriptMessageReply* reply() const { return reply_; }
  JSCContext* js() const { return js_; }
  // REQUIRES: on the main loop.
  void send(const BridgeAnswer& a) {
    require_main_thread("PendingReply::send");
    if (!a.ok) return webkit_script_message_reply_return_error_message(reply_, a.text.c_str());
    std::string too_long = too_long_for_page(a.text.size());
    if (!too_long.empty()) {
      return webkit_script_message_reply_return_error_message(reply_, too_long.c_str());
    }
    JSCValue* value;
    if (a.is_string) {
      GBytes* bytes = g_bytes_new(a.text.data(), a.text.size());
      value = jsc_value_new_string_from_bytes(js_, bytes);
      g_bytes_unref(bytes);
    } else {
      value = jsc_value_new_from_json(js_, a.text.c_str());
    }
    // No value: the engine could not make it (out of memory).
    if (value == nullptr) {
      std::string text = too_long_for_page(a.text.size(), 0);
      return webkit_script_message_reply_return_error_message(reply_, text.c_str());
    }
    webkit_script_message_reply_return_value(reply_, value);
    g_object_unref(value);
  }

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* js_;
};

// The reply of one sealed-text message: (bay), ok and the JSON text of the
// value or the error text.
// Answers from this size on go back to the page in a sealed memory file.
constexpr size_t kSealedAnswerBytes = 65536;
// The longest answer sent inline when no sealed file can be made.
constexpr size_t kLongestInlineAnswer = 16 * 1024 * 1024;

// Moves a long answer's text into a sealed memory file, closed by a NUL
// so that the page's side can read it in place: a value's JSON text in its
// one-byte form (latin1_json_text), which the page decodes several times
// faster than UTF-8, an error text as it is. Left as it is when no file
// can be made.
void seal_long_answer(BridgeAnswer& a) {
  if (a.text.size() < kSealedAnswerBytes) return;
  Result<int> fd = write_sealed_pieces([&a](const SealedWriter& write) {
    bool ok = a.ok ? latin1_json_text(a.text, write) : write(a.text);
    return ok && write(std::string_view("", 1));
  });
  if (!fd.ok()) {
    // Inline, a long text would go through the engine's message channel,
    // which is not made for it: the page gets an error instead.
    if (a.text.size() > kLongestInlineAnswer) {
      std::string text = "Não foi possível entregar a resposta à página: " + fd.error().text();
      a = BridgeAnswer{false, false, std::move(text), nullptr};
    }
    return;
  }
  a.sealed = std::make_shared<SealedFile>(fd.value());
  std::string().swap(a.text);
}

class PendingTextReply {
 public:
  explicit PendingTextReply(WebKitUserMessage* message)
      : message_(WEBKIT_USER_MESSAGE(g_object_ref(message))) {
    require_main_thread("PendingTextReply");
  }
  ~PendingTextReply() {
    require_main_thread("~PendingTextReply");
    g_object_unref(message_);
  }
  // REQUIRES: on the main loop.
  // A long answer goes back in a sealed memory file of its own, written
  // off the main loop; the message then carries only its descriptor.
  void send(const BridgeAnswer& a) {
    require_main_thread("PendingTextReply::send");
    int fd = a.sealed ? a.sealed->release() : -1;
    std::string_view inline_text = fd >= 0 ? std::string_view() : std::string_view(a.text);
    GVariant* text = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, inline_text.data(),
                                               inline_text.size(), 1);
    GVariant* params = g_variant_new("(b@ay)", a.ok, text);
    WebKitUserMessage* message = nullptr;
    if (fd >= 0) {
      GUnixFDList* fds = g_unix_fd_list_new_from_array(&fd, 1);  // takes the descriptor
      message = webkit_user_message_new_with_fd_list(kTextMessage, params, fds);
      g_object_unref(fds);
    } else {
      message = webkit_user_message_new(kTextMessage, params);
    }
    webkit_user_message_send_reply(message_, message);
  }

 private:
  WebKitUserMessage* message_;
};

void Shell::handle_message(ShellWindow& from, JSCValue* value, WebKitScriptMessageReply* reply) {
  require_main_thread("Shell::handle_message");
  if (!jsc_value_is_string(value)) {
    return webkit_script_message_reply_return_error_message(reply, kNotTextMessage);
  }
  // The text is taken out here, where the value lives: long texts (a whole
  // save) come through the page extension's sealed files instead, so what
  // reaches this handler is short unless the extension is off. The reader
  // gets the bytes only and keeps the arrival order.
  // The bytes were allocated by JavaScriptCore: they go back on this thread.
  GBytes* taken = jsc_value_to_string_as_bytes(value);
  if (taken == nullptr) {
    return webkit_script_message_reply_return_error_message(reply, kNotTextMessage);
  }
  std::shared_ptr<GBytes> bytes(taken, [](GBytes* b) { on_main([b] { g_bytes_unref(b); }); });
  auto pending = owned_on_main(new PendingReply(reply, jsc_value_get_context(value)));
  std::string label = from.label();
  reader_.post([this, bytes, pending, label] {
    gsize size = 0;
    const char* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
    Result<BridgeMessage> m = parse_bridge_message(std::string_view(data, size));
    if (!m.ok()) {
      BridgeAnswer a{false, false, m.error().text(), nullptr};
      return on_main([pending, a] { pending->send(a); });
    }
    if (m.value().op == "invoke") {
      return invoke(label, bytes, m.value(), false,
                    [pending](const BridgeAnswer& a) { pending->send(a); });
    }
    BridgeMessage msg = m.value();
    std::string payload(msg.payload);
    on_main([this, msg, payload, pending, label]() mutable {
      msg.payload = payload;
      ShellWindow* w = window(label);
      if (w == nullptr) return;
      handle_shell_op(*w, msg, pending->reply(), pending->js());
    });
  });
}

bool Shell::handle_text_message(ShellWindow& from, WebKitUserMessage* message) {
  require_main_thread("Shell::handle_text_message");
  if (std::strcmp(webkit_user_message_get_name(message), kTextMessage) != 0) return false;
  GUnixFDList* fds = webkit_user_message_get_fd_list(message);
  int fd = fds != nullptr && g_unix_fd_list_get_length(fds) == 1
               ? g_unix_fd_list_get(fds, 0, nullptr)
               : -1;
  auto pending = owned_on_main(new PendingTextReply(message));
  auto reply = [pending](const BridgeAnswer& a) { pending->send(a); };
  std::string label = from.label();
  reader_.post([this, fd, reply, label] {
    Result<SealedText> text = SealedText::open(fd);
    Result<BridgeMessage> m = text.ok() ? parse_bridge_message(text.value().text())
                                        : Result<BridgeMessage>(text.error());
    if (m.ok() && m.value().op != "invoke") m = Error::Invalid(kNotInvokeText);
    if (!m.ok()) {
      BridgeAnswer a{false, false, m.error().text(), nullptr};
      return on_main([reply, a] { reply(a); });
    }
    auto held = std::make_shared<SealedText>(std::move(text).value());
    invoke(label, held, m.value(), true, reply);
  });
  return true;
}

void Shell::invoke(const std::string& label, std::shared_ptr<const void> held,
                   const BridgeMessage& m, bool strings_as_json, AnswerSink reply) {
  log("invoke " + m.name + " (" + label + (strings_as_json ? ", sealed text)" : ")"));
  // The sign-in list is on screen: the stored rows are read meanwhile, off
  // the commands' way, so that the load after the sign-in finds them.
  if (m.name == "login_info" && !warm_started_) {
    warm_started_ = true;
    core_.pool.post([this] {
      const int held_ms = options_.hold_read_ahead_ms;
      log("reading stored rows ahead");
      warm_store_shadow(core_.db, [this, held_ms] {
        if (held_ms <= 0) return;
        log("read-ahead held " + std::to_string(held_ms) + " ms");
        std::this_thread::sleep_for(std::chrono::milliseconds(held_ms));
      });
      log("stored rows read ahead");
    });
  }
  commands_.post([this, held, m, label, strings_as_json, reply]() mutable {
    Dispatcher& to = options_.bench && bench_.find(m.name) ? bench_ : core_.dispatcher;
    const CommandSpec* spec = to.find(m.name);
    bool json_text = spec != nullptr && spec->answers_json_text;
    auto answer = [this, name = m.name, reply, strings_as_json, json_text](Result<Json> r) {
      auto a = std::make_shared<BridgeAnswer>(make_answer(std::move(r), strings_as_json, json_text));
      if (strings_as_json) seal_long_answer(*a);
      on_main([this, name, reply, a] { deliver_answer(name, reply, a); });
    };
    Result<Json> args = command_args(m);
    held.reset();  // the payload is copied into the arguments
    if (!args.ok()) return answer(args.error());
    CommandCall call{m.name, std::move(args).value(), label, answer};
    if (!to.dispatch_command(std::move(call))) {
      answer(Error::NotFound(command_not_found_text(m.name)));
    }
  });
}

// One answer held back in test mode, until its time or its release.
struct HeldAnswer {
  Shell::AnswerSink reply;
  std::shared_ptr<BridgeAnswer> answer;
  bool sent = false;
  void send() {
    if (!std::exchange(sent, true)) reply(*answer);
  }
};

void Shell::deliver_answer(const std::string& name, AnswerSink reply,
                           std::shared_ptr<BridgeAnswer> answer) {
  require_main_thread("Shell::deliver_answer");
  auto delay = answer_delays_.find(name);
  if (delay == answer_delays_.end()) return reply(*answer);
  auto held = std::make_shared<HeldAnswer>(HeldAnswer{std::move(reply), std::move(answer)});
  held_answers_[name].push_back(held);
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(delay->second),
      [](gpointer data) -> gboolean {
        (*static_cast<std::shared_ptr<HeldAnswer>*>(data))->send();
        return G_SOURCE_REMOVE;
      },
      new std::shared_ptr<HeldAnswer>(held),
      [](gpointer data) { delete static_cast<std::shared_ptr<HeldAnswer>*>(data); });
}

void Shell::release_answers(const std::string& name) {
  auto held = held_answers_.find(name);
  if (held == held_answers_.end()) return;
  std::vector<std::shared_ptr<HeldAnswer>> now = std::move(held->second);
  held_answers_.erase(held);
  for (const auto& h : now) h->send();
}

void Shell::handle_shell_op(ShellWindow& from, const BridgeMessage& m,
                            WebKitScriptMessageReply* reply, JSCContext* js) {
  require_main_thread("Shell::handle_shell_op");
  const std::string& op = m.op;
  if (options_.test_mode && op == "test.openWindow") {
    Status opened = open_window(m.target);
    if (!opened.ok()) {
      return webkit_script_message_reply_return_error_message(reply,
                                                              opened.error().text().c_str());
    }
    return reply_null(reply, js);
  }
  // {"op":"test.delayAnswers","name":<command>,"id":<ms>}: the answers of
  // that command reach the page "id" ms late from now on; 0 stops it and
  // hands over at once the answers held until then.
  if (options_.test_mode && op == "test.delayAnswers") {
    if (m.id > 0) {
      answer_delays_[m.name] = m.id;
    } else {
      answer_delays_.erase(m.name);
      release_answers(m.name);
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
