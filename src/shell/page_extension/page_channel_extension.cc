// The web-process side of the sealed-text channel: defines the send
// function in each of the program's own pages, writes the message into a
// sealed memory file and passes only its descriptor to the view, which
// spares the view's main loop from decoding a long message.
#include <gio/gunixfdlist.h>
#include <webkit2/webkit-web-extension.h>

#include <cstring>
#include <optional>
#include <string>

#include "shell/app_context.h"
#include "shell/page_channel.h"
#include "shell/sealed_text.h"
#include "util/huge_pages.h"

namespace pdv {
namespace {

WebKitWebExtension* g_extension = nullptr;

// One call waiting for its reply.
struct Pending {
  JSCValue* done;
};

void finish(Pending* p, bool ok, JSCValue* value) {
  JSCValue* r = jsc_value_function_call(p->done, G_TYPE_BOOLEAN, ok, JSC_TYPE_VALUE, value,
                                        G_TYPE_NONE);
  if (r != nullptr) g_object_unref(r);
  g_object_unref(value);
  g_object_unref(p->done);
  delete p;
}

void fail(Pending* p, const char* text) {
  finish(p, false, jsc_value_new_string(jsc_value_get_context(p->done), text));
}

void on_reply(GObject* source, GAsyncResult* result, gpointer data) {
  auto* p = static_cast<Pending*>(data);
  GError* error = nullptr;
  WebKitUserMessage* reply =
      webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, &error);
  if (reply == nullptr) {
    fail(p, error->message);
    g_error_free(error);
    return;
  }
  GVariant* params = webkit_user_message_get_parameters(reply);
  if (params == nullptr || !g_variant_is_of_type(params, G_VARIANT_TYPE("(bay)"))) {
    g_object_unref(reply);
    return fail(p, "Resposta inválida do programa.");
  }
  gboolean ok = FALSE;
  GVariant* bytes = nullptr;
  g_variant_get(params, "(b@ay)", &ok, &bytes);
  gsize size = 0;
  const char* data_text = static_cast<const char*>(g_variant_get_fixed_array(bytes, &size, 1));
  std::string text(data_text == nullptr ? "" : data_text, size);
  g_variant_unref(bytes);
  // A long answer comes in a sealed memory file that ends with a NUL, and
  // is read where it lies.
  GUnixFDList* fds = webkit_user_message_get_fd_list(reply);
  std::optional<SealedText> sealed;
  if (fds != nullptr && g_unix_fd_list_get_length(fds) == 1) {
    Result<SealedText> opened = SealedText::open(g_unix_fd_list_get(fds, 0, nullptr));
    std::string_view in_file = opened.ok() ? opened.value().text() : std::string_view();
    if (in_file.empty() || in_file.back() != '\0') {
      g_object_unref(reply);
      return fail(p, "Resposta inválida do programa.");
    }
    sealed = std::move(opened).value();
  }
  g_object_unref(reply);
  const char* answer = sealed ? sealed->text().data() : text.c_str();
  JSCContext* js = jsc_value_get_context(p->done);
  JSCValue* value = nullptr;
  if (ok && sealed) {
    // The page's bridge decodes and reads it (one byte a character): the
    // engine's own decoder and JSON reader take a fraction of the time on
    // a whole document that reading it here through the C interface does.
    size_t size = sealed->text().size() - 1;
    value = jsc_value_new_typed_array(js, JSC_TYPED_ARRAY_UINT8, size);
    gsize length = 0;
    void* into = value != nullptr ? jsc_value_typed_array_get_data(value, &length) : nullptr;
    if (into == nullptr || length != size) {
      if (value != nullptr) g_object_unref(value);
      return fail(p, "Resposta inválida do programa.");
    }
    // The array's memory is fresh: filled through huge pages, a whole
    // document's first touch costs a fraction of its 4 KiB faults.
    prefer_huge_pages(into, size);
    std::memcpy(into, answer, size);
  } else {
    value = ok ? jsc_value_new_from_json(js, answer) : jsc_value_new_string(js, answer);
  }
  if (value == nullptr) return fail(p, "Resposta inválida do programa.");
  finish(p, ok, value);
}

std::string_view view_of(GBytes* b) {
  gsize size = 0;
  const void* data = g_bytes_get_data(b, &size);
  return {static_cast<const char*>(data), size};
}

// Writes the text "value" as UTF-8.
bool write_text(JSCValue* value, const SealedWriter& write) {
  GBytes* bytes = jsc_value_to_string_as_bytes(value);
  bool ok = write(view_of(bytes));
  g_bytes_unref(bytes);
  return ok;
}

// The number of pieces when "value" is an array (of texts, checked as they
// are written).
std::optional<guint> pieces(JSCValue* value) {
  if (!jsc_value_is_array(value)) return std::nullopt;
  JSCValue* length = jsc_value_object_get_property(value, "length");
  int32_t n = jsc_value_to_int32(length);
  g_object_unref(length);
  if (n < 0) return std::nullopt;
  return static_cast<guint>(n);
}

// __pdvSendText(header, payload, done): "payload" is a text or an array
// of texts sent one after the other.
void send_text(GPtrArray* args, gpointer page_id_ptr) {
  JSCContext* js = jsc_context_get_current();
  if (args->len != 3) return jsc_context_throw(js, "Mensagem inválida.");
  auto* header = static_cast<JSCValue*>(args->pdata[0]);
  auto* payload = static_cast<JSCValue*>(args->pdata[1]);
  auto* done = static_cast<JSCValue*>(args->pdata[2]);
  if (!jsc_value_is_string(header) || !(jsc_value_is_string(payload) || pieces(payload)) ||
      !jsc_value_is_function(done)) {
    return jsc_context_throw(js, "Mensagem inválida: só texto atravessa o canal.");
  }
  auto* p = new Pending{JSC_VALUE(g_object_ref(done))};
  WebKitWebPage* page =
      webkit_web_extension_get_page(g_extension, *static_cast<guint64*>(page_id_ptr));
  if (page == nullptr) return fail(p, "Página encerrada.");
  Result<int> fd = write_sealed_pieces([header, payload](const SealedWriter& write) {
    if (!write_text(header, write) || !write("\n")) return false;
    if (jsc_value_is_string(payload)) return write_text(payload, write);
    for (guint i = 0, n = *pieces(payload); i < n; ++i) {
      JSCValue* piece = jsc_value_object_get_property_at_index(payload, i);
      bool ok = jsc_value_is_string(piece) && write_text(piece, write);
      g_object_unref(piece);
      if (!ok) return false;
    }
    return true;
  });
  if (!fd.ok()) return fail(p, fd.error().text().c_str());
  GUnixFDList* fds = g_unix_fd_list_new_from_array(&fd.value(), 1);  // takes the descriptor
  WebKitUserMessage* message = webkit_user_message_new_with_fd_list(kTextMessage, nullptr, fds);
  g_object_unref(fds);
  webkit_web_page_send_message_to_view(page, message, nullptr, on_reply, p);
}

bool own_page(WebKitFrame* frame) {
  const char* uri = webkit_frame_get_uri(frame);
  std::string prefix = std::string(kOrigin) + "/";
  return uri != nullptr && std::strncmp(uri, prefix.c_str(), prefix.size()) == 0;
}

void on_window_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                       gpointer) {
  if (!webkit_frame_is_main_frame(frame) || !own_page(frame)) return;
  JSCContext* js = webkit_frame_get_js_context_for_script_world(frame, world);
  auto* page_id = new guint64(webkit_web_page_get_id(page));
  JSCValue* fn = jsc_value_new_function_variadic(
      js, kSendTextFunction, G_CALLBACK(send_text), page_id,
      [](gpointer id) { delete static_cast<guint64*>(id); }, G_TYPE_NONE);
  jsc_context_set_value(js, kSendTextFunction, fn);
  g_object_unref(fn);
  g_object_unref(js);
}

}  // namespace
}  // namespace pdv

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  pdv::g_extension = extension;
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(pdv::on_window_cleared), nullptr);
}
