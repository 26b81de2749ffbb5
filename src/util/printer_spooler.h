// The print system as the raw-printing commands see it: the installed
// printers, the default one, and raw jobs that hand bytes unchanged to a
// printer. The program's own implementation talks to CUPS; tests use a fake.
#ifndef PDV_UTIL_PRINTER_SPOOLER_H_
#define PDV_UTIL_PRINTER_SPOOLER_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pdv {

// One raw job on an open printer, in the order of the calls below. The
// destructor closes the printer.
class PrintJob {
 public:
  virtual ~PrintJob() = default;
  // Starts a document named "doc_name" of raw data; false when refused.
  virtual bool start_doc(const std::string& doc_name) = 0;
  virtual bool start_page() = 0;
  virtual bool write(const std::vector<uint8_t>& bytes) = 0;
  virtual void end_page() = 0;
  virtual void end_doc() = 0;
};

class PrinterSpooler {
 public:
  virtual ~PrinterSpooler() = default;
  // The installed printers in the print system's order; an entry may have
  // no name.
  virtual std::vector<std::optional<std::string>> printers() = 0;
  // The name of the default printer, if the print system has one.
  virtual std::optional<std::string> default_name() = 0;
  // Opens printer "name" for one job; null when it cannot be opened.
  virtual std::unique_ptr<PrintJob> open(const std::string& name) = 0;
};

// The print system of this machine (CUPS), shared by the whole process.
PrinterSpooler& system_spooler();

}  // namespace pdv

#endif  // PDV_UTIL_PRINTER_SPOOLER_H_
