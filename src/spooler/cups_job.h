// One raw job on a CUPS queue, followed until it has printed.
#ifndef PDV_SPOOLER_CUPS_JOB_H_
#define PDV_SPOOLER_CUPS_JOB_H_

#include <memory>
#include <string>

#include "spooler/printer_spooler.h"

namespace pdv {

class CancelBacklog;

// A job on queue "name" of the scheduler of "o". A job it gives up on is
// cancelled; one whose cancellation is not answered goes to "backlog".
std::unique_ptr<PrintJob> make_cups_job(const CupsOptions& o, std::string name,
                                        CancelBacklog& backlog);

// Cancels job "job_id"; whether the scheduler answered.
bool cups_cancel_job(const CupsOptions& o, int job_id);

}  // namespace pdv

#endif  // PDV_SPOOLER_CUPS_JOB_H_
