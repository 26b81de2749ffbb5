/*
 * Sends the queued error reports to the report service as one JSON payload. A flush moves the
 * queue file aside as the batch, merges its lines by fingerprint, posts the groups, then deletes
 * the batch or, after a failed send, appends it to the queue again. A batch left on disk by an
 * interrupted flush is picked up by the next one. One lock admits a single flush, another guards
 * the queue files and is free during the post.
 */
#include "health/error_report_flush.h"

#include <unistd.h>

#include <cstdlib>
#include <limits>
#include <map>
#include <mutex>

#include "health/install_identity.h"
#include "platform/platform.h"
#include "telemetry/error_report_queue.h"
#include "util/files.h"

namespace pdv {
namespace {

int64_t line_time(const Json& line) {
  auto at = line.find("at");
  if (at == line.end()) return 0;
  // is_number_integer also holds for unsigned values, so they are left to the range check below:
  // 9223372036854775808 gives 0, not a negative time.
  if (at->is_number_integer() && !at->is_number_unsigned()) return at->get<int64_t>();
  if (at->is_number_unsigned()) {
    uint64_t v = at->get<uint64_t>();
    return v > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ? 0
                                                                            : static_cast<int64_t>(v);
  }
  return 0;
}

Json member_or_empty(const Json& line, const char* key) {
  auto it = line.find(key);
  return it == line.end() ? Json("") : *it;
}

// Steps under the queue lock: a batch left by a send that never ended goes
// back into the queue, then the queue becomes the batch. Empty when there
// is nothing to send.
std::optional<std::string> take_batch(const std::filesystem::path& data_dir) {
  std::lock_guard<std::timed_mutex> lock(error_queue_mutex());
  std::filesystem::path queue = error_queue_path(data_dir);
  std::filesystem::path sending = error_sending_path(data_dir);
  // Flushes run one at a time, so a batch file found here belongs to no send still under way.
  if (::access(sending.c_str(), F_OK) == 0) {
    Result<std::string> left = read_whole_file(sending);
    if (left.ok()) append_to_error_queue(data_dir, left.value());
    ::unlink(sending.c_str());
  }
  if (::access(queue.c_str(), F_OK) != 0) return std::nullopt;
  if (::rename(queue.c_str(), sending.c_str()) != 0) return std::nullopt;
  Result<std::string> batch = read_whole_file(sending);
  return batch.ok() ? batch.value() : std::string();
}

Json payload_of(const std::vector<ReportGroup>& groups, const std::string& app,
                const std::string& install, const std::string& hw) {
  Json items = Json::array();
  for (const ReportGroup& g : groups) {
    items.push_back({{"count", g.count}, {"first", g.first}, {"fp", g.fp}, {"kind", g.kind},
                     {"last", g.last}, {"msg", g.msg}});
  }
  return {{"app", app}, {"hw", hw}, {"install", install}, {"items", items}, {"os", "linux"}};
}

}  // namespace

std::vector<ReportGroup> group_error_batch(std::string_view batch) {
  std::vector<ReportGroup> groups;
  std::map<std::string, size_t> index;
  while (!batch.empty()) {
    size_t nl = batch.find('\n');
    std::string_view line = batch.substr(0, nl);
    batch = nl == std::string_view::npos ? std::string_view() : batch.substr(nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    Result<Json> parsed = parse_json(line);
    if (!parsed.ok() || !parsed.value().is_object()) continue;
    const Json& j = parsed.value();
    auto fp = j.find("fp");
    if (fp == j.end() || !fp->is_string()) continue;
    std::string key = fp->get<std::string>();
    int64_t at = line_time(j);
    // groups.size() is the position a new group is about to get; for a known fingerprint
    // try_emplace leaves the stored position alone.
    auto [it, fresh] = index.try_emplace(key, groups.size());
    if (fresh) {
      groups.push_back({key, member_or_empty(j, "kind"), member_or_empty(j, "msg"), 1, at, at});
      continue;
    }
    ReportGroup& g = groups[it->second];
    ++g.count;
    // Lines may be out of time order: times 5, 9, 7 give count 3, first 5, last 9. The first time
    // stays that of the first line read.
    if (at > g.last) g.last = at;
  }
  return groups;
}

std::string report_service_base() {
  const char* url = std::getenv("PDV_REPORT_URL");
  return url == nullptr ? std::string() : std::string(url);
}

Result<Json> error_report_flush(Platform& app, const FlushRequest& req) {
  static std::mutex one_at_a_time;
  // Held through the post: a second flush would otherwise take the batch being sent for a leftover
  // and queue it again.
  std::lock_guard<std::mutex> flushing(one_at_a_time);
  Result<std::filesystem::path> data = app.data_dir();
  if (!data.ok()) return data.error();
  if (req.base_url.empty()) return Error::Internal("servidor não configurado");
  // Both identifiers are obtained before the batch is taken, so a failure here leaves the queue as
  // it was.
  Result<std::string> install = installation_id(data.value());
  if (!install.ok()) return install.error();
  Result<std::string> hw = machine_identifier(req.machine_id_file);
  if (!hw.ok()) return hw.error();
  if (!error_reports_enabled(data.value())) return Json(0);
  std::optional<std::string> batch = take_batch(data.value());
  if (!batch) return Json(0);
  std::filesystem::path sending = error_sending_path(data.value());
  std::vector<ReportGroup> groups = group_error_batch(*batch);
  if (groups.empty()) {
    ::unlink(sending.c_str());
    return Json(0);
  }
  // Groups stand in order of first appearance, so the cut keeps the fingerprints seen earliest.
  if (groups.size() > kReportGroupsMax) groups.resize(kReportGroupsMax);
  std::string body = canonical_text(payload_of(groups, req.app_version, install.value(), hw.value()));
  HttpAnswer answer = req.post(req.base_url + "/report-error", body);
  if (answer.answered && answer.status < 400) {
    ::unlink(sending.c_str());
    return Json(static_cast<int64_t>(groups.size()));
  }
  {
    // Lines may have been queued during the post, so the batch is appended; renaming it back would
    // overwrite them.
    std::lock_guard<std::timed_mutex> lock(error_queue_mutex());
    Result<std::string> back = read_whole_file(sending);
    if (back.ok()) append_to_error_queue(data.value(), back.value());
    ::unlink(sending.c_str());
  }
  if (answer.answered) {
    return Error::Internal("servidor recusou (" + std::to_string(answer.status) + ")");
  }
  return Error::Internal("sem conexão");
}

}  // namespace pdv
