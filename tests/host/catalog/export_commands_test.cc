// Export names and save_text through pdv-cmd.
#include "catalog/export_commands.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "store/pdv_cmd_driver.h"
#include "util/files.h"

namespace pdv {
namespace {

using test::call;
using test::err;
using test::ok;

// Letters and digits of any script stay, as do dot, hyphen and underscore. Other characters are
// dropped, not replaced, so "../../x.csv" loses its two slashes and becomes "....x.csv". A name
// with nothing left becomes export.txt. The name ".." consists of kept marks and passes unchanged,
// which the failure test below relies on.
TEST(CleanExportName, KeepsLettersDigitsAndThreeMarks) {
  struct {
    const char* name;
    const char* want;
  } cases[] = {
      {"vendas.csv", "vendas.csv"},
      {"../../x.csv", "....x.csv"},
      {"***", "export.txt"},
      {"", "export.txt"},
      {"Relatório março.csv", "Relatóriomarço.csv"},
      {"Relatório 03/2026.csv", "Relatório032026.csv"},
      {"a\\b:c\td\ne|f?g*h\"i<j>k", "abcdefghijk"},
      {"declaracao-mei-2026.csv", "declaracao-mei-2026.csv"},
      {"fluxo_de_caixa.CSV", "fluxo_de_caixa.CSV"},
      {"日本語.csv", "日本語.csv"},
      {"٣٤.csv", "٣٤.csv"},  // digits of another script
      {"😀 x.csv", "x.csv"},
      {"..", ".."},
  };
  for (const auto& c : cases) EXPECT_EQ(c.want, clean_export_name(c.name)) << c.name;
}

std::filesystem::path exports_of(test::PdvCmdDriver& cmd) {
  return cmd.home.path() / "com.tarvo.pdv" / "exports";
}

TEST(SaveText, WritesIntoExportsAndReplacesTheFile) {
  test::PdvCmdDriver cmd;
  std::filesystem::path exports = exports_of(cmd);
  // The calls run in order and share a session. The first save_text comes before bootstrap_admin
  // and is refused; the later ones succeed because bootstrap_admin also signs the new
  // administrator in.
  std::vector<std::string> got = cmd.run({
      call("save_text", {{"name", "vendas.csv"}, {"content", "a;b"}}),
      call("bootstrap_admin", {{"name", "Dona"}, {"pin", "111111"}}),
      call("save_text", {{"name", "vendas.csv"}, {"content", "Numero;Data\r\n1;ção"}}),
      call("save_text", {{"name", "vendas.csv"}, {"content", "segunda"}}),
      call("save_text", {{"name", "../../x.csv"}, {"content", ""}}),
  });
  EXPECT_EQ(err("Sessão expirada. Entre novamente."), got[0]);
  EXPECT_EQ(ok((exports / "vendas.csv").string()), got[2]);
  EXPECT_EQ(ok((exports / "vendas.csv").string()), got[3]);
  EXPECT_EQ(ok((exports / "....x.csv").string()), got[4]);
  // The last text is shorter than the one before it, so a write that did not replace the whole
  // file would leave a tail behind.
  EXPECT_EQ("segunda", read_whole_file(exports / "vendas.csv").value());
  // Empty content is still an export: the file must exist with no bytes.
  EXPECT_EQ("", read_whole_file(exports / "....x.csv").value());
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(exports)) {
    names.push_back(e.path().filename().string());
  }
  // directory_iterator gives no fixed order, so the names are sorted before the comparison.
  std::sort(names.begin(), names.end());
  EXPECT_EQ((std::vector<std::string>{"....x.csv", "vendas.csv"}), names) << "no temporary file left";
}

TEST(SaveText, FailuresGiveTheSystemTextAndReportNoPath) {
  test::PdvCmdDriver cmd;
  std::filesystem::path exports = exports_of(cmd);
  std::vector<std::string> first = cmd.run({
      call("bootstrap_admin", {{"name", "Dona"}, {"pin", "111111"}}),
      call("save_text", {{"name", ".."}, {"content", "x"}}),
  });
  Json dotdot = parse_json(first[1]).value();
  ASSERT_TRUE(dotdot.contains("err")) << first[1];
  // The name ".." gets past the name rule, so the error has to come from the write itself. Only
  // the common phrase is checked, not the system's number.
  EXPECT_NE(std::string::npos, dotdot["err"].get<std::string>().find("erro do sistema")) << first[1];

  // A file standing where the exports folder should be.
  std::filesystem::remove_all(exports);
  ASSERT_OK(write_whole_file(exports, "not a folder"));
  std::vector<std::string> second = cmd.run({
      call("login", {{"userId", test::PdvCmdDriver::value(first[0])["id"]}, {"pin", "111111"}}),
      call("save_text", {{"name", "vendas.csv"}, {"content", "x"}}),
  });
  // 20 is ENOTDIR, the system's error when a part of the path is not a folder.
  EXPECT_EQ(err("não é uma pasta (erro do sistema 20)"), second[1]);
  EXPECT_EQ("not a folder", read_whole_file(exports).value());
}

}  // namespace
}  // namespace pdv
