// Progress of a raw job: CUPS reports no byte counts for a raw queue, only
// the job's state and what the backend says about the printer. A job that
// is processing on a printer with no trouble reported is moving and is
// waited for; held, stopped, stalled or far too long, it is cancelled, so
// it never prints later on its own.
#include "spooler/cups_job.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "spooler/cancel_backlog.h"
#include "spooler/cups_request.h"
#include "spooler/print_job_watch.h"
#include "spooler/print_texts.h"

namespace pdv {
namespace {

constexpr char kStalled[] = "A impressora não respondeu: o trabalho foi cancelado.";
constexpr char kTooLong[] = "A impressora não terminou o trabalho a tempo: ele foi cancelado.";
constexpr char kHeld[] = "O trabalho ficou retido no sistema de impressão e foi cancelado.";
constexpr char kEnded[] = "O trabalho foi cancelado no sistema de impressão.";

int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Printer conditions that do not keep a job from printing.
bool benign_reason(const char* r) {
  return std::strcmp(r, "none") == 0 || std::strstr(r, "-low") != nullptr ||
         std::strstr(r, "-warning") != nullptr;
}

// A job whose queue was paused under it goes back to pending: it is
// stopped with its printer.
JobSample sample_of(ipp_t* resp) {
  JobSample s;
  bool paused = false;
  for (ipp_attribute_t* a = ippFirstAttribute(resp); a != nullptr; a = ippNextAttribute(resp)) {
    const char* name = ippGetName(a);
    if (name == nullptr) continue;
    if (std::strcmp(name, "job-state") == 0) s.state = ippGetInteger(a, 0);
    if (std::strcmp(name, "job-printer-state-reasons") == 0) {
      for (int i = 0; i < ippGetCount(a); ++i) {
        const char* r = ippGetString(a, i, nullptr);
        if (r != nullptr && !benign_reason(r)) s.trouble = true;
        if (r != nullptr && std::strcmp(r, "paused") == 0) paused = true;
      }
    }
    char value[512];
    ippAttributeString(a, value, sizeof value);
    s.progress += std::string(name) + "=" + value + ";";
  }
  if (paused && s.state < IPP_JSTATE_STOPPED) s.state = IPP_JSTATE_STOPPED;
  return s;
}

class CupsJob : public PrintJob {
 public:
  CupsJob(const CupsOptions& o, std::string name, CancelBacklog& backlog)
      : o_(o), name_(std::move(name)), backlog_(backlog) {}
  ~CupsJob() override {
    if (job_ != 0 && !done_ && !cups_cancel_job(o_, job_)) backlog_.remember(job_);
  }

  Status start_doc(const std::string& doc_name) override {
    http_ = std::make_unique<CupsConnection>(o_);
    if (http_->get() == nullptr) return Error::Internal(kCupsNotRunning);
    title_ = doc_name;
    Result<int> job = create_job();
    if (!job.ok()) return job.error();
    job_ = job.value();
    return Status::Ok();
  }
  // A raw CUPS document has no pages of its own.
  Status start_page() override { return Status::Ok(); }
  Status write(const std::vector<uint8_t>& bytes) override;
  Status end_page() override { return Status::Ok(); }
  Status end_doc() override;
  Status wait_printed() override;

 private:
  Result<int> create_job();
  Result<JobSample> sample();
  bool scheduler_gone(http_t* http) const;
  Status verdict_error(JobVerdict v);
  Status give_up(const Error& why, bool printing = false);

  CupsOptions o_;
  std::string name_;
  CancelBacklog& backlog_;
  std::unique_ptr<CupsConnection> http_;
  std::string title_;
  int job_ = 0;
  size_t bytes_ = 0;
  bool sending_ = false;
  bool done_ = false;
  // The last look found the scheduler not running (stopped or restarting).
  bool gone_ = false;
};

// Create-Job on this connection (cupsCreateJob would look the printer up
// on the default scheduler instead).
Result<int> CupsJob::create_job() {
  std::string uri = cups_printer_uri(name_);
  ipp_t* req = ippNewRequest(IPP_OP_CREATE_JOB);
  ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
  ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, title_.c_str());
  ipp_t* resp = cupsDoRequest(http_->get(), req, ("/printers/" + name_).c_str());
  ipp_attribute_t* attr =
      resp == nullptr ? nullptr : ippFindAttribute(resp, "job-id", IPP_TAG_INTEGER);
  int id = attr == nullptr ? 0 : ippGetInteger(attr, 0);
  if (resp != nullptr) ippDelete(resp);
  if (id == 0 || !cups_request_ok()) {
    return cups_request_error(http_->get(), "O sistema de impressão recusou o trabalho");
  }
  return id;
}

// An empty byte list sends no document: the job is closed without one.
Status CupsJob::write(const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return Status::Ok();
  http_status_t s =
      cupsStartDocument(http_->get(), name_.c_str(), job_, title_.c_str(), CUPS_FORMAT_RAW, 1);
  if (s != HTTP_STATUS_CONTINUE) {
    return give_up(cups_request_error(http_->get(), "O sistema de impressão recusou o documento"));
  }
  sending_ = true;
  s = cupsWriteRequestData(http_->get(), reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (s != HTTP_STATUS_CONTINUE) {
    return give_up(cups_request_error(http_->get(), "Falha ao enviar os dados"));
  }
  bytes_ = bytes.size();
  return Status::Ok();
}

Status CupsJob::end_doc() {
  if (sending_) {
    cupsFinishDocument(http_->get(), name_.c_str());
  } else {
    ipp_t* req = ippNewRequest(IPP_OP_CLOSE_JOB);
    std::string uri = cups_printer_uri(name_);
    ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
    ippAddInteger(req, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job_);
    ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippDelete(cupsDoRequest(http_->get(), req, "/"));
  }
  if (!cups_request_ok()) {
    return give_up(cups_request_error(http_->get(), "O sistema de impressão recusou o documento"));
  }
  http_.reset();
  return Status::Ok();
}

Status CupsJob::wait_printed() {
  // A job without a document ends there, with nothing to print.
  if (bytes_ == 0) {
    done_ = true;
    return Status::Ok();
  }
  JobWatch watch({o_.stall_ms, job_total_ms(bytes_, o_.min_rate, o_.stall_ms)}, now_ms());
  for (;;) {
    Result<JobSample> s = sample();
    // A refusal (not silence) leaves the job impossible to follow.
    if (!s.ok() && s.error().kind() == Error::Kind::kInvalid) return give_up(s.error());
    // A scheduler that stops ends the job's backend where it stood, and
    // when it starts again it prints the job again from its start: the
    // job is cut off here, and cancelled before it can come back.
    if (!s.ok() && gone_) return give_up(Error::Internal(job_cut_off_text()));
    JobVerdict v = s.ok() ? watch.on_sample(s.value(), now_ms()) : watch.on_silence(now_ms());
    if (v == JobVerdict::kPrinted) {
      done_ = true;
      return Status::Ok();
    }
    if (v != JobVerdict::kWait) return verdict_error(v);
    std::this_thread::sleep_for(std::chrono::milliseconds(o_.poll_ms));
  }
}

// The job's state now; a job the scheduler no longer knows reads as
// cancelled. Fails (kInternal) when the scheduler does not answer, and
// (kInvalid) when it refuses to say.
Result<JobSample> CupsJob::sample() {
  static const char* const kWanted[] = {"job-state",
                                        "job-state-reasons",
                                        "job-printer-state-message",
                                        "job-printer-state-reasons",
                                        "job-impressions-completed",
                                        "job-media-sheets-completed",
                                        "job-k-octets-processed"};
  CupsConnection c(o_);
  gone_ = scheduler_gone(c.get());
  if (c.get() == nullptr) return Error::Internal(kCupsNotRunning);
  std::string uri = cups_job_uri(job_);
  ipp_t* req = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
  ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  ippAddStrings(req, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 7, nullptr,
                kWanted);
  ipp_t* resp = cupsDoRequest(c.get(), req, "/");
  bool ok = resp != nullptr && cups_request_ok();
  if (!ok) {
    if (resp != nullptr) ippDelete(resp);
    gone_ = scheduler_gone(c.get());
    if (cups_unanswered(c.get())) return Error::Internal(kCupsNoAnswer);
    if (cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND) {
      Error why = cups_request_error(c.get(), "Não consegui acompanhar o trabalho");
      return Error::Invalid(why.text());
    }
    JobSample gone;
    gone.state = IPP_JSTATE_CANCELED;
    return gone;
  }
  JobSample s = sample_of(resp);
  ippDelete(resp);
  return s;
}

// Not running: the connection is refused, or dropped under the request.
// A scheduler that is only slow (paused, busy) keeps its connections.
bool CupsJob::scheduler_gone(http_t* http) const {
  if (http == nullptr) return true;
  int err = httpError(http);
  return err == ECONNREFUSED || err == ECONNRESET || err == EPIPE;
}

Status CupsJob::verdict_error(JobVerdict v) {
  switch (v) {
    case JobVerdict::kEnded: {
      done_ = true;
      CupsConnection c(o_);
      static const char* const kName[] = {"printer-name"};
      ipp_t* resp =
          c.get() == nullptr ? nullptr : cups_printer_attributes(c.get(), name_, 1, kName);
      bool gone = resp == nullptr && !cups_unanswered(c.get()) &&
                  cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND;
      if (resp != nullptr) ippDelete(resp);
      return Error::Internal(gone ? removed_queue_text(name_) : kEnded);
    }
    case JobVerdict::kHeld:
      return give_up(Error::Internal(kHeld), true);
    case JobVerdict::kStopped: {
      return give_up(Error::Internal(paused_queue_text(name_, cups_admin_page(o_, name_))), true);
    }
    case JobVerdict::kTooLong:
      return give_up(Error::Internal(kTooLong), true);
    default:
      return give_up(Error::Internal(kStalled), true);
  }
}

// Cancels the job; when the scheduler does not answer, the job is left to
// the backlog and the caller learns that it may have printed. A job that
// was "printing" and finished before the cancellation reached it has
// printed.
Status CupsJob::give_up(const Error& why, bool printing) {
  http_.reset();
  done_ = true;
  if (!cups_cancel_job(o_, job_)) {
    backlog_.remember(job_);
    return Error::Internal(job_unconfirmed_text());
  }
  if (!printing) return why;
  Result<JobSample> after = sample();
  if (after.ok() && after.value().state == IPP_JSTATE_COMPLETED) return Status::Ok();
  return why;
}

}  // namespace

std::unique_ptr<PrintJob> make_cups_job(const CupsOptions& o, std::string name,
                                        CancelBacklog& backlog) {
  return std::make_unique<CupsJob>(o, std::move(name), backlog);
}

bool cups_cancel_job(const CupsOptions& o, int job_id) {
  CupsConnection c(o);
  if (c.get() == nullptr) return false;
  std::string uri = cups_job_uri(job_id);
  ipp_t* req = ippNewRequest(IPP_OP_CANCEL_JOB);
  ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
  ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  ipp_t* resp = cupsDoRequest(c.get(), req, "/");
  if (resp != nullptr) ippDelete(resp);
  // Cancelled, already over or unknown there: nothing is left to cancel.
  return resp != nullptr || !cups_unanswered(c.get());
}

}  // namespace pdv
