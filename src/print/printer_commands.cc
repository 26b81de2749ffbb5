#include "print/printer_commands.h"

#include <memory>

#include "auth/session.h"
#include "util/printer_spooler.h"
#include "util/text_trim.h"

namespace pdv {
namespace {

constexpr char kNoPrinter[] = "Impressora não encontrada.";

// The diagnostic rendering of a failed raw-job step.
std::string job_failure_text(const char* message) {
  return std::string("PrintersError { message: \"") + message + "\", kind: JobFailure }";
}

// The default printer: the first listed one whose name equals the print
// system's default name.
std::optional<std::string> find_default(PrinterSpooler& spooler) {
  std::optional<std::string> wanted = spooler.default_name();
  if (!wanted) return std::nullopt;
  for (const auto& name : spooler.printers()) {
    if (name && *name == *wanted) return name;
  }
  return std::nullopt;
}

std::optional<std::string> find_named(PrinterSpooler& spooler, const std::string& wanted) {
  for (const auto& name : spooler.printers()) {
    if (name && *name == wanted) return name;
  }
  return std::nullopt;
}

}  // namespace

Result<Json> list_printers(PrinterSpooler& spooler, AuthState& auth) {
  Result<SessionUser> user = require_session(auth);
  if (!user.ok()) return user.error();
  Json out = Json::array();
  for (const auto& name : spooler.printers()) {
    if (name) out.push_back(*name);
  }
  return out;
}

Result<Json> default_printer(PrinterSpooler& spooler, AuthState& auth) {
  Result<SessionUser> user = require_session(auth);
  if (!user.ok()) return user.error();
  return Json(find_default(spooler).value_or(""));
}

Result<Json> print_raw(PrinterSpooler& spooler, AuthState& auth, const PrintRawRequest& req) {
  Result<SessionUser> user = require_session(auth);
  if (!user.ok()) return user.error();
  std::string wanted = req.printer ? trim_unicode_space(*req.printer) : std::string();
  std::optional<std::string> name =
      wanted.empty() ? find_default(spooler) : find_named(spooler, wanted);
  if (!name) return Error::NotFound(kNoPrinter);
  std::unique_ptr<PrintJob> job = spooler.open(*name);
  if (!job) return Error::Internal(job_failure_text("OpenPrinterW failed"));
  if (!job->start_doc(std::to_string(req.now_ms))) {
    return Error::Internal(job_failure_text("StartDocPrinterW failed"));
  }
  if (job->start_page()) {
    (void)job->write(req.data);
    job->end_page();
  }
  job->end_doc();
  return Json(nullptr);
}

}  // namespace pdv
