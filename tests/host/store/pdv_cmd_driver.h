// Drives tools/pdv-cmd with a fresh data folder: one process per run, one
// answer per input line.
#ifndef PDV_TESTS_HOST_STORE_PDV_CMD_DRIVER_H_
#define PDV_TESTS_HOST_STORE_PDV_CMD_DRIVER_H_

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "json/json.h"
#include "testutil.h"

namespace pdv::test {

// {"cmd": name, "args": args} as one input line.
inline std::string call(const std::string& name, const Json& args = Json::object()) {
  return canonical_text(Json{{"cmd", name}, {"args", args}});
}

// The line that moves the throttle's clock.
inline std::string advance_ms(int64_t ms) {
  return canonical_text(Json{{"clock_advance_ms", ms}});
}

// {"ok": value} as a line, to compare with an answer.
inline std::string ok(const Json& value) { return canonical_text(Json{{"ok", value}}); }
inline std::string err(const std::string& text) { return canonical_text(Json{{"err", text}}); }

struct PdvCmdDriver {
  TempDir home;
  std::map<std::string, std::string> env;

  PdvCmdDriver() { env["XDG_DATA_HOME"] = home.path().string(); }
  std::filesystem::path db_path() const { return home.path() / "com.tarvo.pdv" / "pdv-tarvo.db"; }

  std::vector<std::string> run(const std::vector<std::string>& lines) {
    std::string input;
    for (const std::string& l : lines) input += l + "\n";
    ProcessResult r = run_process({PDV_CMD_PATH}, input, env);
    EXPECT_EQ(0, r.exit_code) << r.err;
    std::vector<std::string> out = split_lines(r.out);
    EXPECT_EQ(lines.size(), out.size()) << r.err;
    out.resize(lines.size());
    return out;
  }

  // The "ok" value of an answer line (null when it is an error).
  static Json value(const std::string& answer) {
    Result<Json> parsed = parse_json(answer);
    if (!parsed.ok() || !parsed.value().contains("ok")) return Json();
    return parsed.value()["ok"];
  }
};

}  // namespace pdv::test

#endif  // PDV_TESTS_HOST_STORE_PDV_CMD_DRIVER_H_
