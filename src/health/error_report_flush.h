// Sending the queued error reports in one batch to the report service.
#ifndef PDV_HEALTH_ERROR_REPORT_FLUSH_H_
#define PDV_HEALTH_ERROR_REPORT_FLUSH_H_

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.h"
#include "net/http_post.h"
#include "util/result.h"

namespace pdv {

class Platform;

// The reports of a batch with one fingerprint.
struct ReportGroup {
  std::string fp;
  Json kind;  // the first line's, as it stands ("" when it has none)
  Json msg;
  int64_t count = 0;
  int64_t first = 0;
  int64_t last = 0;
};

// The groups of a batch (JSON lines), in the order their fingerprints first
// appear; lines that are not objects with a text "fp" are skipped.
std::vector<ReportGroup> group_error_batch(std::string_view batch);

inline constexpr size_t kReportGroupsMax = 25;
// The whole request, connection included.
inline constexpr long kReportSendTimeoutMs = 10000;

struct FlushRequest {
  std::string app_version;  // "0.2.13"
  std::string base_url;  // the report service; empty: not configured
  std::filesystem::path machine_id_file;
  // Posts the payload to the URL; the program's own sends it with libcurl.
  std::function<HttpAnswer(const std::string& url, const std::string& json)> post;
};

// The report service's base address: PDV_REPORT_URL, empty when unset.
std::string report_service_base();

// Sends the queue: answers the number of groups sent (0 when nothing was
// sent), or fails with "servidor não configurado", the installation
// identifier's failure, "computador não identificado", "servidor recusou
// ({status})" or "sem conexão"; a failed send puts the batch back. One
// flush at a time.
Result<Json> error_report_flush(Platform& app, const FlushRequest& req);

}  // namespace pdv

#endif  // PDV_HEALTH_ERROR_REPORT_FLUSH_H_
