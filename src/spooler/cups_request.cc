/*
 * Opens time-limited connections to a CUPS scheduler, builds the addresses that requests carry and
 * turns a failed request into an error text. A failure is read from two places: the connection's
 * own error, which tells of silence or a refused connection, and cupsLastError(), which holds the
 * status of the thread's last request. Callers therefore have to ask about a failure before they
 * send another request on the thread or close the connection.
 */
#include "spooler/cups_request.h"

#include <cerrno>
#include <cstdio>

namespace pdv {
namespace {

// The IPP status codes a shop can meet, in its words.
const char* status_reason(ipp_status_t s) {
  switch (s) {
    case IPP_STATUS_ERROR_NOT_FOUND:
      return "a impressora ou o trabalho não existe mais no sistema de impressão";
    case IPP_STATUS_ERROR_GONE:
      return "a impressora foi removida do sistema de impressão";
    case IPP_STATUS_ERROR_FORBIDDEN:
    case IPP_STATUS_ERROR_NOT_AUTHORIZED:
    case IPP_STATUS_ERROR_NOT_AUTHENTICATED:
    case IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED:
      return "o sistema de impressão não permite que este usuário imprima nesta impressora";
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS:
      return "a impressora não está aceitando trabalhos";
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
      return "o serviço de impressão está indisponível no momento";
    case IPP_STATUS_ERROR_BUSY:
      return "o serviço de impressão está ocupado";
    case IPP_STATUS_ERROR_TOO_MANY_JOBS:
      return "há trabalhos demais na fila";
    case IPP_STATUS_ERROR_DOCUMENT_FORMAT_NOT_SUPPORTED:
      return "a impressora não aceita dados brutos (RAW)";
    case IPP_STATUS_ERROR_NOT_POSSIBLE:
      return "o trabalho já terminou ou não pode mais ser mudado";
    case IPP_STATUS_ERROR_BAD_REQUEST:
      return "o pedido foi recusado como inválido";
    case IPP_STATUS_ERROR_INTERNAL:
      return "erro interno do serviço de impressão";
    default:
      // Null makes cups_request_error() show the numeric code instead.
      return nullptr;
  }
}

}  // namespace

// A connect that fails or outlasts connect_ms leaves http_ null. Callers check get() before a
// request, because CUPS takes a null connection to mean its default server.
CupsConnection::CupsConnection(const CupsOptions& o) {
  http_ = httpConnect2(o.host.c_str(), o.port, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED, 1,
                       o.connect_ms, nullptr);
  // No callback: a read that waits past the limit fails instead of asking
  // whether to go on.
  if (http_ != nullptr) httpSetTimeout(http_, o.answer_ms / 1000.0, nullptr, nullptr);
}

CupsConnection::~CupsConnection() {
  if (http_ != nullptr) httpClose(http_);
}

// The address says localhost whatever o.host is: the connection decides which scheduler gets the
// request. The name is percent-encoded, so "Caixa 1" ends in /printers/Caixa%201.
std::string cups_printer_uri(const std::string& name) {
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                   "/printers/%s", name.c_str());
  return uri;
}

std::string cups_job_uri(int job_id) {
  char uri[HTTP_MAX_URI];
  std::snprintf(uri, sizeof uri, "ipp://localhost/jobs/%d", job_id);
  return uri;
}

std::string cups_admin_page(const CupsOptions& o, const std::string& name) {
  // A local socket is served on the usual port as well.
  bool socket = !o.host.empty() && o.host[0] == '/';
  std::string host = socket || o.host.empty() ? "localhost" : o.host;
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "http", nullptr, host.c_str(),
                   socket ? 631 : o.port, "/printers/%s", name.c_str());
  return uri;
}

// IPP numbers its success codes lowest, up to this one; the error codes start at 0x0400.
bool cups_request_ok() { return cupsLastError() <= IPP_STATUS_OK_EVENTS_COMPLETE; }

bool cups_unanswered(http_t* http) {
  // Null counts as refused, so a failed connect reads as a scheduler that is not running.
  int err = http == nullptr ? ECONNREFUSED : httpError(http);
  return err == ETIMEDOUT || err == EAGAIN || err == ECONNREFUSED || err == ECONNRESET ||
         err == EPIPE;
}

// The connection's error is judged first, since without an answer there is no refusal to explain.
Error cups_request_error(http_t* http, const std::string& what) {
  int err = http == nullptr ? ECONNREFUSED : httpError(http);
  if (err == ETIMEDOUT || err == EAGAIN) return Error::Internal(kCupsNoAnswer);
  if (err == ECONNREFUSED || err == ECONNRESET || err == EPIPE) {
    return Error::Internal(kCupsNotRunning);
  }
  ipp_status_t status = cupsLastError();
  const char* reason = status_reason(status);
  // Declared outside the if because reason may point into it until the return copies the text.
  char code[64];
  if (reason == nullptr) {
    std::snprintf(code, sizeof code, "o serviço de impressão recusou (código IPP 0x%04x)",
                  static_cast<unsigned>(status));
    reason = code;
  }
  return Error::Internal(what + ": " + reason);
}

// The caller owns the returned response and frees it with ippDelete; cupsDoRequest frees the
// request itself.
ipp_t* cups_printer_attributes(http_t* http, const std::string& name, int count,
                               const char* const* names) {
  std::string uri = cups_printer_uri(name);
  ipp_t* req = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
  ippAddStrings(req, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", count, nullptr,
                names);
  ipp_t* resp = cupsDoRequest(http, req, "/");
  if (resp != nullptr && cups_request_ok()) return resp;
  // A refusal can arrive as a response too; freeing it leaves cupsLastError() as it was.
  if (resp != nullptr) ippDelete(resp);
  return nullptr;
}

}  // namespace pdv
