// external_backup_verify: the newest copy opened and summed up.
#include "backup/ext_backup_verify.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "backup/ext_backup_fixture.h"

namespace pdv {
namespace {

using test::BackupFixture;
using test::ExtFixture;
using test::kExtT;

// Takes milliseconds since 1970, as kExtT is; from_sys converts them because the file clock may
// count from another epoch. The file must already exist, or last_write_time throws.
void set_mtime(const std::filesystem::path& file, uint64_t ms) {
  std::filesystem::last_write_time(
      file, std::chrono::file_clock::from_sys(
                std::chrono::sys_time<std::chrono::milliseconds>(std::chrono::milliseconds(ms))));
}

TEST(ExternalBackupVerify, SumsUpTheNewestCopyWhateverItsKind) {
  ExtFixture f;
  f.configure();
  std::filesystem::path older = f.copies() / "auto-1.json";
  BackupFixture::put_file(older, R"({"products":[],"sales":[]})");
  // Both times are set by hand, one second apart, so which copy is newest doesn't depend on how
  // fast the test writes them.
  set_mtime(older, kExtT - 1000);
  std::filesystem::path update = f.copies() / "pre-update-0.2.13-2.json";
  // One client, two products and one sale give the counts below; "users" is an object, not a list,
  // and counts as 0. The accented letters take two bytes each in UTF-8, so "bytes" must be the
  // byte length, not the number of characters.
  const std::string text =
      R"({"clients":[{}],"products":[{},{}],"sales":[{}],"users":{"a":1},"ç":"ã"})";
  BackupFixture::put_file(update, text);
  set_mtime(update, kExtT);
  // Its time is left as written, later than kExtT on a clock past that date, so only its name can
  // keep it from being chosen.
  BackupFixture::put_file(f.copies() / "auto-3.json.tmp", "newer, but not a copy");
  Result<Json> got = external_backup_verify(f.app, f.auth);
  ASSERT_OK(got);
  EXPECT_EQ(Json({{"checksum", false},
                  {"file", "pre-update-0.2.13-2.json"},
                  {"at", kExtT},
                  {"bytes", text.size()},
                  {"products", 2},
                  {"sales", 1},
                  {"clients", 1},
                  {"users", 0}}),
            got.value());
}

TEST(ExternalBackupVerify, SaysWhatIsWrongWithTheCopy) {
  // The rows go from no setting at all to a copy that parses but lacks the two lists.
  struct {
    const char* name;
    bool configure, drive;
    const char* content;  // nullptr: no copy
    const char* want;
  } cases[] = {
      {"no folder", false, true, nullptr, "A cópia externa não está configurada."},
      {"drive pulled", true, false, nullptr,
       "A pasta da cópia não está disponível agora (pendrive desligado ou serviço de nuvem "
       "fechado)."},
      {"no copy yet", true, true, nullptr, "Ainda não há cópia nessa pasta. Use \"Copiar agora\"."},
      {"not UTF-8", true, true, "{\"products\":[\"\xFF\"]}",
       "Não consegui ler a cópia: o arquivo não contém texto UTF-8 válido"},
      {"cut off", true, true, R"({"products":[],"sa)",
       "O arquivo da cópia está corrompido: não abre como backup."},
      {"an array", true, true, "[]",
       "O arquivo não parece um backup do Quenvar (faltam produtos e vendas)."},
      {"no sales", true, true, R"({"products":[]})",
       "O arquivo não parece um backup do Quenvar (faltam produtos e vendas)."},
      {"products not a list", true, true, R"({"products":{},"sales":[]})",
       "O arquivo não parece um backup do Quenvar (faltam produtos e vendas)."},
  };
  for (const auto& c : cases) {
    ExtFixture f;
    if (c.configure) f.configure();
    if (c.content) BackupFixture::put_file(f.copies() / "auto-1.json", c.content);
    // The setting file lies in the data folder and survives this, which sets "drive pulled" apart
    // from "no folder".
    if (!c.drive) std::filesystem::remove_all(f.drive());
    Result<Json> got = external_backup_verify(f.app, f.auth);
    ASSERT_FALSE(got.ok()) << c.name;
    EXPECT_EQ(c.want, got.error().text()) << c.name;
  }
}

}  // namespace
}  // namespace pdv
