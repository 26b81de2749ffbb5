// The print system as the raw-printing commands see it: the installed
// printers, the default one, a queue's state, and raw jobs that hand bytes
// unchanged to a printer. The program's own implementation talks to CUPS;
// tests use a fake.
#ifndef PDV_SPOOLER_PRINTER_SPOOLER_H_
#define PDV_SPOOLER_PRINTER_SPOOLER_H_

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "util/result.h"

namespace pdv {

// What the print system says about one queue before a job is sent.
struct QueueState {
  bool stopped = false;    // paused by the administrator or after an error
  bool accepting = true;   // new jobs are taken
  bool offline = false;    // the printer is switched off or unplugged
  std::string admin_page;  // the queue's page in the print system's web interface, if any
};

// One raw job on an open printer, in the order of the calls below; each
// step fails with the reason in the shop's words. The destructor closes
// the printer and cancels a job that did not get to the end.
class PrintJob {
 public:
  virtual ~PrintJob() = default;
  // Starts a document named "doc_name" of raw data.
  virtual Status start_doc(const std::string& doc_name) = 0;
  virtual Status start_page() = 0;
  virtual Status write(const std::vector<uint8_t>& bytes) = 0;
  virtual Status end_page() = 0;
  // Hands the document over; fails when the print system refuses it.
  virtual Status end_doc() = 0;
  // Waits while the printer takes the job. A job that is held, stopped,
  // makes no progress for a few seconds or takes far longer than its size
  // needs is cancelled (it must not come out later on its own) and this
  // fails; one whose cancellation the print system does not confirm is
  // cancelled as soon as it answers again, and this fails with
  // job_unconfirmed_text().
  virtual Status wait_printed() = 0;
};

class PrinterSpooler {
 public:
  virtual ~PrinterSpooler() = default;
  // The installed printers in the print system's order; an entry may have
  // no name. Fails when the print system cannot be reached.
  virtual Result<std::vector<std::optional<std::string>>> printers() = 0;
  // The name of the default printer, if the print system has one.
  virtual Result<std::optional<std::string>> default_name() = 0;
  // The state of printer "name".
  virtual Result<QueueState> queue_state(const std::string& name) = 0;
  // Opens printer "name" for one job.
  virtual Result<std::unique_ptr<PrintJob>> open(const std::string& name) = 0;
  // Keeps the jobs whose cancellation is not confirmed also in "file", and
  // cancels those a previous run left there as soon as the print system
  // answers, before any new job. A file that cannot be read or written
  // costs a line to "log", never a job. Only the first call counts; print
  // systems that cancel at once keep nothing.
  using Log = std::function<void(const std::string& line)>;
  virtual void keep_cancellations_in(const std::filesystem::path& /*file*/, Log /*log*/) {}
};

// How to reach a CUPS scheduler and how long to wait for it.
struct CupsOptions {
  std::string host;  // a name, an address or a local socket path
  int port = 631;
  int connect_ms = 3000;  // to open the connection
  int answer_ms = 2000;   // for each answer of the scheduler (libcups may try twice)
  int stall_ms = 5000;    // a job with no progress, or no answer, for this long is cancelled
  int min_rate = 200;     // bytes per second: a moving job gets its size at this rate
  int poll_ms = 150;      // between two looks at a job
  int retry_ms = 50;      // between two tries at an unconfirmed cancellation
};

// A print system over the CUPS scheduler of "options".
std::unique_ptr<PrinterSpooler> make_cups_spooler(const CupsOptions& options);

// The print system of this machine (the scheduler CUPS names, or
// CUPS_SERVER), shared by the whole process.
PrinterSpooler& system_spooler();

}  // namespace pdv

#endif  // PDV_SPOOLER_PRINTER_SPOOLER_H_
