// The print system through CUPS. Every call opens its own connection to the
// scheduler, with time limits on connecting and on each answer, so a
// scheduler that hangs costs seconds, never minutes. Only queues installed
// there are seen: no network browsing. Jobs whose cancellation the
// scheduler did not confirm are cancelled as soon as it answers again, and
// before any later job; kept in a file, also after the program was closed.
#include <cups/cups.h>

#include <cstring>
#include <memory>
#include <mutex>

#include "spooler/cancel_backlog.h"
#include "spooler/cancel_backlog_file.h"
#include "spooler/cups_job.h"
#include "spooler/cups_request.h"
#include "spooler/printer_spooler.h"

namespace pdv {
namespace {

class CupsSpooler : public PrinterSpooler {
 public:
  explicit CupsSpooler(CupsOptions options)
      : o_(std::move(options)),
        backlog_(
            [this](int id) {
              return cups_cancel_job(o_, id) ? CancelOutcome::kAnswered : CancelOutcome::kNoAnswer;
            },
            o_.retry_ms) {}

  Result<std::vector<std::optional<std::string>>> printers() override {
    CupsConnection c(o_);
    if (c.get() == nullptr) return Error::Internal(kCupsNotRunning);
    cups_dest_t* dests = nullptr;
    int n = cupsGetDests2(c.get(), &dests);
    if (n == 0 && !cups_request_ok() && cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND) {
      return cups_request_error(c.get(), "Não consegui listar as impressoras");
    }
    std::vector<std::optional<std::string>> out;
    for (int i = 0; i < n; ++i) {
      // Instances are option sets of a queue, not printers of their own.
      if (dests[i].instance != nullptr) continue;
      if (dests[i].name == nullptr) {
        out.emplace_back();
      } else {
        out.emplace_back(dests[i].name);
      }
    }
    cupsFreeDests(n, dests);
    return out;
  }

  Result<std::optional<std::string>> default_name() override {
    CupsConnection c(o_);
    if (c.get() == nullptr) return Error::Internal(kCupsNotRunning);
    const char* name = cupsGetDefault2(c.get());
    // No default is an answer; a scheduler that did not answer is not.
    if (name == nullptr && httpError(c.get()) != 0) {
      return cups_request_error(c.get(), "Não consegui consultar a impressora padrão");
    }
    std::optional<std::string> out;
    if (name != nullptr && *name != '\0') out = name;
    return out;
  }

  Result<QueueState> queue_state(const std::string& name) override;
  void keep_cancellations_in(const std::filesystem::path& file, Log log) override;

  Result<std::unique_ptr<PrintJob>> open(const std::string& name) override {
    // A job that must not print goes first.
    if (!backlog_.flush()) return Error::Internal(kCupsNoAnswer);
    CupsConnection c(o_);
    if (c.get() == nullptr) return Error::Internal(kCupsNotRunning);
    return make_cups_job(o_, name, backlog_);
  }

 private:
  CupsOptions o_;
  std::once_flag kept_;
  CancelBacklog backlog_;
};

void CupsSpooler::keep_cancellations_in(const std::filesystem::path& file, Log log) {
  std::call_once(kept_, [&] {
    auto store = std::make_shared<CancelBacklogFile>(file, o_.host + ":" + std::to_string(o_.port));
    Result<std::vector<int>> found = store->load();
    if (!found.ok()) {
      log("A lista de impressões a cancelar (" + file.string() +
          ") não pôde ser lida e foi ignorada: " + found.error().text());
    }
    backlog_.keep(found.ok() ? found.value() : std::vector<int>(),
                  [store, file, log](const std::vector<int>& jobs) {
                    Status saved = store->save(jobs);
                    if (saved.ok()) return;
                    log("Não consegui gravar a lista de impressões a cancelar (" + file.string() +
                        "): " + saved.error().text());
                  });
  });
}

Result<QueueState> CupsSpooler::queue_state(const std::string& name) {
  CupsConnection c(o_);
  if (c.get() == nullptr) return Error::Internal(kCupsNotRunning);
  static const char* const kWanted[] = {"printer-state", "printer-is-accepting-jobs",
                                        "printer-state-reasons"};
  ipp_t* resp = cups_printer_attributes(c.get(), name, 3, kWanted);
  if (resp == nullptr) {
    if (!cups_unanswered(c.get()) && cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) {
      return Error::NotFound("Impressora não encontrada: " + name);
    }
    return cups_request_error(c.get(), "Não consegui consultar a impressora");
  }
  QueueState s;
  ipp_attribute_t* state = ippFindAttribute(resp, "printer-state", IPP_TAG_ENUM);
  ipp_attribute_t* accepting = ippFindAttribute(resp, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
  ipp_attribute_t* reasons = ippFindAttribute(resp, "printer-state-reasons", IPP_TAG_KEYWORD);
  s.stopped = state != nullptr && ippGetInteger(state, 0) == IPP_PSTATE_STOPPED;
  s.accepting = accepting == nullptr || ippGetBoolean(accepting, 0) != 0;
  for (int i = 0; reasons != nullptr && i < ippGetCount(reasons); ++i) {
    // "offline-report", and "offline" of older drivers.
    const char* r = ippGetString(reasons, i, nullptr);
    if (r != nullptr && std::strncmp(r, "offline", 7) == 0) s.offline = true;
  }
  s.admin_page = cups_admin_page(o_, name);
  ippDelete(resp);
  return s;
}

}  // namespace

std::unique_ptr<PrinterSpooler> make_cups_spooler(const CupsOptions& options) {
  return std::make_unique<CupsSpooler>(options);
}

PrinterSpooler& system_spooler() {
  static std::unique_ptr<PrinterSpooler> spooler = make_cups_spooler({cupsServer(), ippPort()});
  return *spooler;
}

}  // namespace pdv
