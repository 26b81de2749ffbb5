// The print system through CUPS. Every call opens its own connection to the
// scheduler, with time limits on connecting and on each answer, so a
// scheduler that hangs costs seconds, never minutes. Only queues installed
// there are seen: no network browsing.
#include <cups/cups.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "util/printer_spooler.h"

namespace pdv {
namespace {

constexpr char kNotRunning[] = "O serviço de impressão (CUPS) não está em execução.";
constexpr char kNoAnswer[] = "O serviço de impressão (CUPS) não respondeu.";
constexpr char kNotPrinted[] = "A impressora não respondeu: o trabalho foi cancelado.";

// The job states of RFC 8011.
constexpr int kJobCanceled = 7;
constexpr int kJobAborted = 8;
constexpr int kJobCompleted = 9;

// The reason the last request on "http" failed, in the shop's words.
Error request_error(http_t* http, const char* what) {
  // The connection's own error is looked at before CUPS's message: ETIMEDOUT becomes kNoAnswer and
  // ECONNREFUSED becomes kNotRunning. Other values fall through to "what" followed by the last
  // CUPS error text, or by "sem motivo" when that text is null or empty.
  int err = httpError(http);
  if (err == ETIMEDOUT || err == EAGAIN) return Error::Internal(kNoAnswer);
  if (err == ECONNREFUSED || err == ECONNRESET || err == EPIPE) return Error::Internal(kNotRunning);
  const char* reason = cupsLastErrorString();
  return Error::Internal(std::string(what) + ": " + (reason && *reason ? reason : "sem motivo"));
}

// The successful IPP codes run from 0 up to IPP_STATUS_OK_EVENTS_COMPLETE, so one comparison
// covers them. cupsLastError keeps only the latest result of the calling thread, so ask on the
// same thread and before another request replaces it.
bool last_request_ok() { return cupsLastError() <= IPP_STATUS_OK_EVENTS_COMPLETE; }

std::string printer_uri(const std::string& name) {
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                   "/printers/%s", name.c_str());
  return uri;
}

// One connection, closed when it goes out of scope.
class Connection {
 public:
  // A failed connect leaves http_ null and raises nothing, so test get() before making a request.
  // The answer limit is divided by 1000.0, not 1000, to keep fractions: 2500 ms becomes 2.5 s.
  explicit Connection(const CupsOptions& o) {
    http_ = httpConnect2(o.host.c_str(), o.port, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED, 1,
                         o.connect_ms, nullptr);
    // No callback: a read that waits past the limit fails instead of asking
    // whether to go on.
    if (http_ != nullptr) httpSetTimeout(http_, o.answer_ms / 1000.0, nullptr, nullptr);
  }
  // A copy would close the same http_t a second time.
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() {
    if (http_ != nullptr) httpClose(http_);
  }
  http_t* get() const { return http_; }
  // Hands the connection to the caller, who must close it. The null left behind keeps the
  // destructor from closing it too.
  http_t* release() { return std::exchange(http_, nullptr); }

 private:
  http_t* http_ = nullptr;
};

// One raw document sent to one queue. The calls go start_doc, write as often as needed, end_doc,
// then wait_printed, all over the one connection that this object owns and closes. Until done_ is
// set, a created job still counts as unfinished and is cancelled on destruction.
class CupsJob : public PrintJob {
 public:
  CupsJob(http_t* http, std::string name, int printed_ms)
      : http_(http), name_(std::move(name)), printed_ms_(printed_ms) {}
  ~CupsJob() override {
    // This covers a job abandoned halfway and also one whose end was never seen by wait_printed.
    // The cancel needs the connection, so it comes before httpClose.
    if (job_ != 0 && !done_) cupsCancelJob2(http_, name_.c_str(), job_, 0);
    httpClose(http_);
  }

  Status start_doc(const std::string& doc_name) override {
    Result<int> job = create_job(doc_name);
    if (!job.ok()) return job.error();
    // Stored before the document starts, so that if cupsStartDocument fails the destructor still
    // cancels the job already created in the queue.
    job_ = job.value();
    http_status_t s =
        cupsStartDocument(http_, name_.c_str(), job_, doc_name.c_str(), CUPS_FORMAT_RAW, 1);
    // HTTP_STATUS_CONTINUE means the scheduler is ready for the document's data; another status
    // means it will not take it.
    if (s != HTTP_STATUS_CONTINUE) {
      return request_error(http_, "O sistema de impressão recusou o documento");
    }
    return Status::Ok();
  }
  // A raw CUPS document has no pages of its own.
  Status start_page() override { return Status::Ok(); }
  Status write(const std::vector<uint8_t>& bytes) override {
    if (bytes.empty()) return Status::Ok();
    http_status_t s = cupsWriteRequestData(http_, reinterpret_cast<const char*>(bytes.data()),
                                           bytes.size());
    if (s != HTTP_STATUS_CONTINUE) return request_error(http_, "Falha ao enviar os dados");
    return Status::Ok();
  }
  Status end_page() override { return Status::Ok(); }
  Status end_doc() override {
    // Ends the data and reads the scheduler's reply, which last_request_ok then judges. Success
    // here means the document was accepted, not that it was printed.
    cupsFinishDocument(http_, name_.c_str());
    if (!last_request_ok()) return request_error(http_, "O sistema de impressão recusou o documento");
    return Status::Ok();
  }

  // Polls the job about every 100 ms until it ends or printed_ms_ runs out. If a poll itself
  // fails, done_ stays false and the destructor cancels the job.
  Status wait_printed() override {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(printed_ms_);
    for (;;) {
      Result<int> state = job_state();
      if (!state.ok()) return state.error();
      if (state.value() == kJobCompleted) {
        done_ = true;
        return Status::Ok();
      }
      if (state.value() == kJobCanceled || state.value() == kJobAborted) {
        done_ = true;
        return Error::Internal("O trabalho foi cancelado no sistema de impressão.");
      }
      // Tested after the state, so the job is asked about at least once even with a limit of 0,
      // and a job found completed on a late poll still counts as printed.
      if (std::chrono::steady_clock::now() >= deadline) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // The destructor would cancel it as well; cancelled here so that the
    // failure is only reported once the job can no longer print.
    cupsCancelJob2(http_, name_.c_str(), job_, 0);
    // Keeps the destructor from sending a second cancel.
    done_ = true;
    return Error::Internal(kNotPrinted);
  }

 private:
  // Create-Job on this connection (cupsCreateJob would look the printer up
  // on the default scheduler instead).
  Result<int> create_job(const std::string& title) {
    std::string uri = printer_uri(name_);
    ipp_t* req = ippNewRequest(IPP_OP_CREATE_JOB);
    ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
    ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, title.c_str());
    // cupsDoRequest frees "req" whatever the outcome, so only the response is left to delete here.
    ipp_t* resp = cupsDoRequest(http_, req, ("/printers/" + name_).c_str());
    ipp_attribute_t* attr =
        resp == nullptr ? nullptr : ippFindAttribute(resp, "job-id", IPP_TAG_INTEGER);
    // 0 stands for "no id": a missing response and a response without job-id both end in the error
    // below.
    int id = attr == nullptr ? 0 : ippGetInteger(attr, 0);
    if (resp != nullptr) ippDelete(resp);
    if (id == 0 || !last_request_ok()) {
      return request_error(http_, "O sistema de impressão recusou o trabalho");
    }
    return id;
  }

  // Returns the job-state number, such as 9 for completed. An answer without that attribute gives
  // 0, which matches none of the final states, so wait_printed keeps polling until its deadline.
  Result<int> job_state() {
    char uri[HTTP_MAX_URI];
    std::snprintf(uri, sizeof uri, "ipp://localhost/jobs/%d", job_);
    ipp_t* req = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
    ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 "job-state");
    ipp_t* resp = cupsDoRequest(http_, req, "/");
    if (resp == nullptr || !last_request_ok()) {
      if (resp != nullptr) ippDelete(resp);
      return request_error(http_, "Não consegui acompanhar o trabalho");
    }
    ipp_attribute_t* attr = ippFindAttribute(resp, "job-state", IPP_TAG_ENUM);
    int state = attr == nullptr ? 0 : ippGetInteger(attr, 0);
    ippDelete(resp);
    return state;
  }

  http_t* http_;
  std::string name_;
  int printed_ms_;
  int job_ = 0;
  bool done_ = false;
};

// Holds only the options. The queries close their connection on return; open alone lets it live
// on, inside the job it returns.
class CupsSpooler : public PrinterSpooler {
 public:
  explicit CupsSpooler(CupsOptions options) : o_(std::move(options)) {}

  Result<std::vector<std::optional<std::string>>> printers() override {
    Connection c(o_);
    if (c.get() == nullptr) return Error::Internal(kNotRunning);
    cups_dest_t* dests = nullptr;
    int n = cupsGetDests2(c.get(), &dests);
    // A count of 0 can mean a failure or simply no queues. The scheduler reports the latter as
    // "not found", so that code yields an empty list instead of an error.
    if (n == 0 && !last_request_ok() && cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND) {
      return request_error(c.get(), "Não consegui listar as impressoras");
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
    // The names were copied into "out" above, so the CUPS array can go.
    cupsFreeDests(n, dests);
    return out;
  }

  Result<std::optional<std::string>> default_name() override {
    Connection c(o_);
    if (c.get() == nullptr) return Error::Internal(kNotRunning);
    // Null covers both "no default" and "no answer"; httpError tells them apart.
    const char* name = cupsGetDefault2(c.get());
    // No default is an answer; a scheduler that did not answer is not.
    if (name == nullptr && httpError(c.get()) != 0) {
      return request_error(c.get(), "Não consegui consultar a impressora padrão");
    }
    std::optional<std::string> out;
    if (name != nullptr && *name != '\0') out = name;
    return out;
  }

  Result<QueueState> queue_state(const std::string& name) override {
    Connection c(o_);
    if (c.get() == nullptr) return Error::Internal(kNotRunning);
    static const char* const kWanted[] = {"printer-state", "printer-is-accepting-jobs",
                                          "printer-state-reasons"};
    std::string uri = printer_uri(name);
    // Asks only for the attributes in kWanted; the count of 3 passed below must follow that array
    // if it changes.
    ipp_t* req = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
    ippAddStrings(req, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr,
                  kWanted);
    ipp_t* resp = cupsDoRequest(c.get(), req, "/");
    if (resp == nullptr || !last_request_ok()) {
      if (resp != nullptr) ippDelete(resp);
      // The queue is reported as missing only when the connection has no error, so that a lost
      // connection is not mistaken for an unknown printer.
      if (httpError(c.get()) == 0 && cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) {
        return Error::NotFound("Impressora não encontrada: " + name);
      }
      return request_error(c.get(), "Não consegui consultar a impressora");
    }
    QueueState s;
    ipp_attribute_t* state = ippFindAttribute(resp, "printer-state", IPP_TAG_ENUM);
    ipp_attribute_t* accepting = ippFindAttribute(resp, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
    ipp_attribute_t* reasons = ippFindAttribute(resp, "printer-state-reasons", IPP_TAG_KEYWORD);
    s.stopped = state != nullptr && ippGetInteger(state, 0) == IPP_PSTATE_STOPPED;
    // An attribute missing from the answer never blocks a queue: it counts as accepting, not
    // stopped and not offline.
    s.accepting = accepting == nullptr || ippGetBoolean(accepting, 0) != 0;
    for (int i = 0; reasons != nullptr && i < ippGetCount(reasons); ++i) {
      // "offline-report", and "offline" of older drivers.
      const char* r = ippGetString(reasons, i, nullptr);
      if (r != nullptr && std::strncmp(r, "offline", 7) == 0) s.offline = true;
    }
    ippDelete(resp);
    return s;
  }

  Result<std::unique_ptr<PrintJob>> open(const std::string& name) override {
    Connection c(o_);
    if (c.get() == nullptr) return Error::Internal(kNotRunning);
    // The queue's name is not checked here; an unknown one first shows up when start_doc creates
    // the job.
    return std::unique_ptr<PrintJob>(std::make_unique<CupsJob>(c.release(), name, o_.printed_ms));
  }

 private:
  CupsOptions o_;
};

}  // namespace

std::unique_ptr<PrinterSpooler> make_cups_spooler(const CupsOptions& options) {
  return std::make_unique<CupsSpooler>(options);
}

PrinterSpooler& system_spooler() {
  // The server and port are read on the first call and kept for the life of the process, so later
  // changes to them have no effect here.
  static std::unique_ptr<PrinterSpooler> spooler = make_cups_spooler({cupsServer(), ippPort()});
  return *spooler;
}

}  // namespace pdv
