// Requests to a CUPS scheduler: one connection with time limits, printer
// and job addresses, and the reason a request failed in the shop's words
// (the scheduler's own texts are English and never reach the cashier).
#ifndef PDV_SPOOLER_CUPS_REQUEST_H_
#define PDV_SPOOLER_CUPS_REQUEST_H_

#include <cups/cups.h>

#include <string>

#include "spooler/printer_spooler.h"
#include "util/result.h"

namespace pdv {

inline constexpr char kCupsNotRunning[] = "O serviço de impressão (CUPS) não está em execução.";
inline constexpr char kCupsNoAnswer[] = "O serviço de impressão (CUPS) não respondeu.";

// One connection, closed when it goes out of scope.
class CupsConnection {
 public:
  explicit CupsConnection(const CupsOptions& o);
  CupsConnection(const CupsConnection&) = delete;
  CupsConnection& operator=(const CupsConnection&) = delete;
  ~CupsConnection();
  http_t* get() const { return http_; }

 private:
  http_t* http_ = nullptr;
};

std::string cups_printer_uri(const std::string& name);
std::string cups_job_uri(int job_id);

// The page of queue "name" in the scheduler's web interface.
std::string cups_admin_page(const CupsOptions& o, const std::string& name);

// True when the last request on this thread was answered with success.
bool cups_request_ok();

// True when the last request on "http" got no answer at all (not running,
// or silent past the limit).
bool cups_unanswered(http_t* http);

// Why the last request on "http" failed: "what: reason", the reason in
// Portuguese; a scheduler that is not running or does not answer gets its
// own text.
Error cups_request_error(http_t* http, const std::string& what);

// A Get-Printer-Attributes request for "names" of queue "name"; null, with
// the failure left for cups_request_error, when it is not answered.
ipp_t* cups_printer_attributes(http_t* http, const std::string& name, int count,
                               const char* const* names);

}  // namespace pdv

#endif  // PDV_SPOOLER_CUPS_REQUEST_H_
