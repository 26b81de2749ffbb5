// The installed printers and raw print jobs (receipts, the drawer pulse),
// for a signed-in operator.
//
// Threads: the print jobs run one at a time off the command thread, in
// order (kOrdered); plain data and the print system's sockets only.
#ifndef PDV_PRINT_PRINTER_COMMANDS_H_
#define PDV_PRINT_PRINTER_COMMANDS_H_

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "json/json.h"
#include "util/result.h"

namespace pdv {

class AuthState;
class PrinterSpooler;

// The names of the installed printers, in the print system's order
// (entries without a name are left out); none when the print system
// cannot be reached.
Result<Json> list_printers(PrinterSpooler& spooler, AuthState& auth);

// The default printer's name, or "" when there is none (or it is not
// among the installed printers).
Result<Json> default_printer(PrinterSpooler& spooler, AuthState& auth);

struct PrintRawRequest {
  std::optional<std::string> printer;  // trimmed; null or empty: the default printer
  std::vector<uint8_t> data;           // handed to the printer unchanged
  int64_t now_ms = 0;                  // the document's name
};

// Prints "req.data" as one raw document and answers null once the printer
// has taken it (an empty list makes a job with nothing to print). Fails,
// with the reason, when no printer is chosen or found, when the queue is
// paused or refuses jobs (saying how to resume it) or its printer is off,
// when any step of the job fails, or when the printer stops taking the job
// (it is then cancelled, so it never prints later on its own; a failure
// starting with kJobUnconfirmed says it may have printed).
Result<Json> print_raw(PrinterSpooler& spooler, AuthState& auth, const PrintRawRequest& req);

// At start: the jobs whose cancellation the print system did not confirm
// are kept in kCancelBacklogFileName in "data_dir" (those a previous run
// left there are cancelled before any new job); trouble with that file
// goes to the error log.
void keep_print_cancellations(PrinterSpooler& spooler, const std::filesystem::path& data_dir);

}  // namespace pdv

#endif  // PDV_PRINT_PRINTER_COMMANDS_H_
