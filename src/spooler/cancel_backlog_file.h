// The print jobs whose cancellation a scheduler has not confirmed, kept in a
// file of the data folder as well, so that a program closed (or killed)
// while the scheduler is down still cancels them at its next start instead
// of leaving them to print on their own. The file is one JSON object:
//   {"jobs":[{"scheduler":"localhost:631","job":12}, ...]}
// Job numbers are the scheduler's own, so each entry names its scheduler;
// entries of another scheduler are kept as they are.
#ifndef PDV_SPOOLER_CANCEL_BACKLOG_FILE_H_
#define PDV_SPOOLER_CANCEL_BACKLOG_FILE_H_

#include <filesystem>
#include <string>
#include <vector>

#include "json/json.h"
#include "util/result.h"

namespace pdv {

// The file's name in the data folder.
inline constexpr char kCancelBacklogFileName[] = "impressao-pendente.json";

class CancelBacklogFile {
 public:
  CancelBacklogFile(std::filesystem::path path, std::string scheduler);

  // The jobs of this scheduler in the file; none when there is no file.
  // Fails with the reason when the file cannot be read or is not such an
  // object (its entries are then given up: the next save replaces it).
  Result<std::vector<int>> load();

  // Writes "jobs" as this scheduler's whole list beside the other
  // schedulers' entries last loaded, through a temporary file and a
  // rename; removes the file once no entry is left.
  Status save(const std::vector<int>& jobs);

 private:
  std::filesystem::path path_;
  std::string scheduler_;
  Json others_ = Json::array();
};

}  // namespace pdv

#endif  // PDV_SPOOLER_CANCEL_BACKLOG_FILE_H_
