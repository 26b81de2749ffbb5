/*
 * Turns an operator's requests into calls on the print system and answers with JSON. The three
 * commands check the session first and touch the spooler only afterwards. A print then passes
 * through choosing a printer, checking its queue, opening a job and running it, and the first step
 * that fails ends the request with that step's error. The two lookups instead answer an empty
 * value when the print system fails.
 */
#include "print/printer_commands.h"

#include <memory>

#include "auth/session.h"
#include "spooler/cancel_backlog_file.h"
#include "spooler/print_texts.h"
#include "spooler/printer_spooler.h"
#include "telemetry/error_log.h"
#include "util/text_trim.h"

namespace pdv {
namespace {

constexpr char kNoPrinter[] = "Impressora não encontrada.";
constexpr char kNoneChosen[] =
    "Nenhuma impressora escolhida: escolha a impressora térmica nas Configurações.";

// The default printer: the first listed one whose name equals the print
// system's default name.
Result<std::optional<std::string>> find_default(PrinterSpooler& spooler) {
  Result<std::optional<std::string>> wanted = spooler.default_name();
  if (!wanted.ok()) return wanted.error();
  Result<std::vector<std::optional<std::string>>> names = spooler.printers();
  if (!names.ok()) return names.error();
  // Tested after the listing, so a print system that cannot list its printers is an error even
  // when no default is set.
  if (!wanted.value()) return std::optional<std::string>();
  for (const auto& name : names.value()) {
    // Entries without a name are skipped. With the default "A" and only "B" listed, the result is
    // empty, the same as having no default at all.
    if (name && *name == *wanted.value()) return name;
  }
  return std::optional<std::string>();
}

// The printer a job goes to: the one named "wanted" exactly, or the
// default one when "wanted" is empty.
Result<std::string> choose_printer(PrinterSpooler& spooler, const std::string& wanted) {
  if (wanted.empty()) {
    Result<std::optional<std::string>> found = find_default(spooler);
    if (!found.ok()) return found.error();
    // Also reached when the print system names a default that is not among its listed printers.
    if (!found.value()) return Error::NotFound(kNoneChosen);
    return *found.value();
  }
  Result<std::vector<std::optional<std::string>>> names = spooler.printers();
  if (!names.ok()) return names.error();
  for (const auto& name : names.value()) {
    if (name && *name == wanted) return *name;
  }
  return Error::NotFound(kNoPrinter);
}

// Refuses a queue that would hold the job instead of printing it.
Status check_ready(PrinterSpooler& spooler, const std::string& name) {
  Result<QueueState> state = spooler.queue_state(name);
  if (!state.ok()) return state.error();
  // The order of the tests decides which reason the operator reads: a queue that is both stopped
  // and offline is reported as paused.
  if (state.value().stopped) {
    return Error::Invalid(paused_queue_text(name, state.value().admin_page));
  }
  if (!state.value().accepting) {
    return Error::Invalid(rejecting_queue_text(name, state.value().admin_page));
  }
  if (state.value().offline) {
    return Error::Invalid("A impressora está desligada ou desconectada: " + name);
  }
  return Status::Ok();
}

// The steps must run in this order, and the first failure returns at once, without ending the page
// or document. The job is then destroyed by its owner, print_raw, as it returns. Success means
// that wait_printed succeeded, not just that the bytes were written.
Status run_job(PrintJob& job, const PrintRawRequest& req) {
  Status s = job.start_doc(std::to_string(req.now_ms));
  if (!s.ok()) return s;
  if (s = job.start_page(); !s.ok()) return s;
  if (s = job.write(req.data); !s.ok()) return s;
  if (s = job.end_page(); !s.ok()) return s;
  if (s = job.end_doc(); !s.ok()) return s;
  return job.wait_printed();
}

}  // namespace

Result<Json> list_printers(PrinterSpooler& spooler, AuthState& auth) {
  Result<SessionUser> user = require_session(auth);
  if (!user.ok()) return user.error();
  Json out = Json::array();
  // A print system that cannot be reached has no printers to offer.
  Result<std::vector<std::optional<std::string>>> names = spooler.printers();
  if (!names.ok()) return out;
  for (const auto& name : names.value()) {
    if (name) out.push_back(*name);
  }
  return out;
}

Result<Json> default_printer(PrinterSpooler& spooler, AuthState& auth) {
  Result<SessionUser> user = require_session(auth);
  if (!user.ok()) return user.error();
  Result<std::optional<std::string>> found = find_default(spooler);
  // A failed lookup gives the same answer as no default, so the caller cannot tell them apart;
  // print_raw does report the error.
  if (!found.ok()) return Json("");
  return Json(found.value().value_or(""));
}

Result<Json> print_raw(PrinterSpooler& spooler, AuthState& auth, const PrintRawRequest& req) {
  Result<SessionUser> user = require_session(auth);
  if (!user.ok()) return user.error();
  // A missing name and one made only of spaces both become empty here, which makes choose_printer
  // take the default.
  std::string wanted = req.printer ? trim_unicode_space(*req.printer) : std::string();
  Result<std::string> name = choose_printer(spooler, wanted);
  if (!name.ok()) return name.error();
  Status ready = check_ready(spooler, name.value());
  if (!ready.ok()) return ready.error();
  Result<std::unique_ptr<PrintJob>> job = spooler.open(name.value());
  if (!job.ok()) return job.error();
  Status done = run_job(*job.value(), req);
  if (!done.ok()) return done.error();
  return Json(nullptr);
}

void keep_print_cancellations(PrinterSpooler& spooler, const std::filesystem::path& data_dir) {
  std::filesystem::path log = error_log_path(data_dir);
  // The callback holds its own copy of the log path, so it stays valid after this function has
  // returned.
  spooler.keep_cancellations_in(data_dir / kCancelBacklogFileName, [log](const std::string& line) {
    log_error(log, "impressao", line);
  });
}

}  // namespace pdv
