// The print system through CUPS. Every call opens its own connection to the
// scheduler named by cupsServer() (the local socket, or CUPS_SERVER), so
// only queues installed there are seen: no network browsing.
#include <cups/cups.h>

#include "util/printer_spooler.h"

namespace pdv {
namespace {

http_t* connect_scheduler() {
  return httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 5000,
                      nullptr);
}

class CupsJob : public PrintJob {
 public:
  CupsJob(http_t* http, std::string name) : http_(http), name_(std::move(name)) {}
  ~CupsJob() override { httpClose(http_); }

  bool start_doc(const std::string& doc_name) override {
    job_ = cupsCreateJob(http_, name_.c_str(), doc_name.c_str(), 0, nullptr);
    if (job_ == 0) return false;
    http_status_t s =
        cupsStartDocument(http_, name_.c_str(), job_, doc_name.c_str(), CUPS_FORMAT_RAW, 1);
    if (s != HTTP_STATUS_CONTINUE) {
      cupsCancelJob2(http_, name_.c_str(), job_, 0);
      return false;
    }
    return true;
  }
  // CUPS has no pages of its own in a raw document.
  bool start_page() override { return true; }
  bool write(const std::vector<uint8_t>& bytes) override {
    if (bytes.empty()) return true;
    return cupsWriteRequestData(http_, reinterpret_cast<const char*>(bytes.data()),
                                bytes.size()) == HTTP_STATUS_CONTINUE;
  }
  void end_page() override {}
  void end_doc() override { cupsFinishDocument(http_, name_.c_str()); }

 private:
  http_t* http_;
  std::string name_;
  int job_ = 0;
};

class CupsSpooler : public PrinterSpooler {
 public:
  std::vector<std::optional<std::string>> printers() override {
    std::vector<std::optional<std::string>> out;
    http_t* http = connect_scheduler();
    if (http == nullptr) return out;
    cups_dest_t* dests = nullptr;
    int n = cupsGetDests2(http, &dests);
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
    httpClose(http);
    return out;
  }

  std::optional<std::string> default_name() override {
    http_t* http = connect_scheduler();
    if (http == nullptr) return std::nullopt;
    const char* name = cupsGetDefault2(http);
    std::optional<std::string> out;
    if (name != nullptr && *name != '\0') out = name;
    httpClose(http);
    return out;
  }

  std::unique_ptr<PrintJob> open(const std::string& name) override {
    http_t* http = connect_scheduler();
    if (http == nullptr) return nullptr;
    cups_dest_t* dest = cupsGetNamedDest(http, name.c_str(), nullptr);
    if (dest == nullptr) {
      httpClose(http);
      return nullptr;
    }
    cupsFreeDests(1, dest);
    return std::make_unique<CupsJob>(http, name);
  }
};

}  // namespace

PrinterSpooler& system_spooler() {
  static CupsSpooler spooler;
  return spooler;
}

}  // namespace pdv
