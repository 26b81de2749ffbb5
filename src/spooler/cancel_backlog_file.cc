/*
 * Splits the list by scheduler: load() returns this scheduler's job numbers and keeps every other
 * entry in others_, which save() writes back ahead of the caller's list. load() has to come before
 * save(), because others_ starts empty and the file is replaced whole. After a failed load others_
 * is empty too.
 */
#include "spooler/cancel_backlog_file.h"

#include <cstdint>
#include <system_error>
#include <utility>

#include "util/files.h"

namespace pdv {
namespace {

constexpr char kGarbled[] = "o arquivo não tem a lista de trabalhos esperada";

// The upper bound lets load() read the number as an int: 2147483647 passes, 2147483648 and 0 do
// not.
bool is_entry(const Json& e) {
  return e.is_object() && e.contains("scheduler") && e["scheduler"].is_string() &&
         e.contains("job") && e["job"].is_number_integer() && e["job"].get<int64_t>() > 0 &&
         e["job"].get<int64_t>() <= INT32_MAX;
}

}  // namespace

CancelBacklogFile::CancelBacklogFile(std::filesystem::path path, std::string scheduler)
    : path_(std::move(path)), scheduler_(std::move(scheduler)) {}

Result<std::vector<int>> CancelBacklogFile::load() {
  others_ = Json::array();
  std::error_code ec;
  // Only a file known to be absent is an empty list; if the check itself fails, the read below
  // reports why.
  if (!std::filesystem::exists(path_, ec) && !ec) return std::vector<int>();
  Result<std::string> text = read_text_file(path_);
  if (!text.ok()) return text.error();
  Result<Json> doc = parse_json(text.value());
  if (!doc.ok()) return doc.error();
  const Json& root = doc.value();
  if (!root.is_object() || !root.contains("jobs") || !root["jobs"].is_array()) {
    return Error::Invalid(kGarbled);
  }
  // Checked in full before sorting, so one bad entry leaves others_ empty, not half filled.
  for (const Json& e : root["jobs"]) {
    if (!is_entry(e)) return Error::Invalid(kGarbled);
  }
  std::vector<int> mine;
  for (const Json& e : root["jobs"]) {
    if (e["scheduler"].get<std::string>() == scheduler_) {
      mine.push_back(e["job"].get<int>());
    } else {
      others_.push_back(e);
    }
  }
  return mine;
}

Status CancelBacklogFile::save(const std::vector<int>& jobs) {
  Json list = others_;
  for (int id : jobs) list.push_back(Json{{"scheduler", scheduler_}, {"job", id}});
  if (list.empty()) {
    std::error_code ec;
    // Removing an absent file sets no error, so saving an empty list twice succeeds.
    std::filesystem::remove(path_, ec);
    if (ec) return Error::Internal(ec.message());
    return Status::Ok();
  }
  return write_file_atomically(path_, canonical_text(Json{{"jobs", list}}));
}

}  // namespace pdv
