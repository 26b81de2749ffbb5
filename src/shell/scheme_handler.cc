/*
 * Answers page requests for kScheme URIs with the files embedded in the program. Once
 * register_app_scheme has tied serve to a web context, serve turns each request's URI into a path
 * through own_path, looks the file up, inflates it and passes the text to respond, which sends the
 * error replies too. The Shell travels as a bare pointer, so it has to outlive the requests of
 * that context.
 */
#include "shell/scheme_handler.h"

#include <cstring>
#include <string>

#include "shell/app_context.h"
#include "shell/embedded_files.h"
#include "shell/shell.h"

namespace pdv {
namespace {

void respond(WebKitURISchemeRequest* request, int status, const char* reason,
             const char* content_type, std::string body, const char* csp) {
  // The body moves to the heap because WebKit may read the stream after this function has
  // returned. The GBytes points into that string without copying it and deletes it with its last
  // reference.
  auto* owned = new std::string(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer s) { delete static_cast<std::string*>(s); },
      owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, status, reason);
  webkit_uri_scheme_response_set_content_type(response, content_type);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", content_type);
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  if (csp != nullptr) soup_message_headers_append(headers, "Content-Security-Policy", csp);
  // The response takes over the headers here, which is why they are not released below with the
  // other local references.
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// Path of "uri" when it names our origin, else empty.
std::string own_path(const char* uri) {
  GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
  if (parsed == nullptr) return {};
  std::string path;
  const char* host = g_uri_get_host(parsed);
  if (host != nullptr && std::strcmp(host, "app") == 0) path = g_uri_get_path(parsed);
  g_uri_unref(parsed);
  return path;
}

void serve(WebKitURISchemeRequest* request, gpointer self) {
  const Shell& shell = *static_cast<Shell*>(self);
  // Only GET is served. The request body is never read: in WebKitGTK 2.50
  // reading a Blob body (webkit_uri_scheme_request_get_http_body) crashes
  // the host, and any script of the page could send one.
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  if (method != nullptr && std::strcmp(method, "GET") != 0) {
    return respond(request, 405, "Method Not Allowed", "text/plain", "", nullptr);
  }
  std::string path = own_path(webkit_uri_scheme_request_get_uri(request));
  const EmbeddedFile* file = path.empty() ? nullptr : find_embedded(path);
  if (file == nullptr) return respond(request, 404, "Not Found", "text/plain", "", nullptr);
  Result<std::string> body = inflate_embedded(*file);
  if (!body.ok()) {
    return respond(request, 500, "Internal Server Error", "text/plain", "", nullptr);
  }
  const char* type = mime_type_for(file->path);
  // Comparing only nine characters also accepts a type with parameters, such as "text/html;
  // charset=utf-8". Other types are sent without the policy header.
  bool html = std::strncmp(type, "text/html", 9) == 0;
  respond(request, 200, "OK", type, std::move(body).value(),
          html ? shell.context().page_csp.c_str() : nullptr);
}

}  // namespace

void register_app_scheme(Shell& shell, WebKitWebContext* context) {
  webkit_web_context_register_uri_scheme(context, kScheme, serve, &shell, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
}

}  // namespace pdv
