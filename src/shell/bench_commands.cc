#include "shell/bench_commands.h"

namespace pdv {

bool is_bench_command(const std::string& name) {
  return name == "bench_save" || name == "bench_stall";
}

Result<Json> run_bench_command(const std::string& name, const Json& args,
                               std::atomic<int64_t>& longest_gap_us) {
  if (name == "bench_stall") {
    int64_t gap = longest_gap_us.exchange(0);
    return Json(static_cast<double>(gap) / 1000.0);
  }
  auto json = args.find("json");
  if (json == args.end() || !json->is_string()) return Error::Invalid("json ausente");
  Result<Json> doc = parse_json(json->get_ref<const std::string&>());
  if (!doc.ok()) return doc.error();
  return Json(nullptr);
}

}  // namespace pdv
