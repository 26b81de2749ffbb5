// The setting file that names the external backup folder.
#include "backup/ext_backup_config.h"

#include <gtest/gtest.h>

#include <string>

#include "backup/ext_backup_fixture.h"

namespace pdv {
namespace {

using test::BackupFixture;
using test::ExtFixture;

// The path is trimmed after the JSON is decoded, so an escaped tab goes as well, and so do spaces
// outside ASCII. Other keys are ignored, and a doubled backslash in the JSON reads as one.
TEST(ReadExternalBackupConfig, ReadsTheTrimmedPath) {
  struct {
    const char* text;
    const char* want;
  } cases[] = {
      {R"({"path":"/media/loja/PENDRIVE"})", "/media/loja/PENDRIVE"},
      {R"({"path":"  /mnt/hd\t"})", "/mnt/hd"},
      {"{\"path\":\"\xC2\xA0/mnt/hd\xE3\x80\x80\"}", "/mnt/hd"},
      {R"({"other":1,"path":"E:\\Backups"})", "E:\\Backups"},
  };
  for (const auto& c : cases) {
    ExtFixture f;
    BackupFixture::put_file(f.data() / "external-backup.json", c.text);
    std::optional<std::filesystem::path> got = read_external_backup_config(f.app);
    ASSERT_TRUE(got.has_value()) << c.text;
    EXPECT_EQ(c.want, got->string()) << c.text;
  }
}

// Covers the ways a setting can be unusable: text that is no JSON, JSON that is no object, a path
// that is missing, not a string or blank once trimmed, and a byte that is not valid UTF-8. None of
// them is an error; all read as no folder.
TEST(ReadExternalBackupConfig, AnythingElseMeansNoFolder) {
  const char* cases[] = {
      "",
      "não é json",
      "[]",
      R"("x")",
      "{}",
      R"({"path":null})",
      R"({"path":5})",
      R"({"path":""})",
      R"({"path":" \n "})",
      "{\"path\":\"\xFF\"}",
  };
  for (const char* text : cases) {
    ExtFixture f;
    BackupFixture::put_file(f.data() / "external-backup.json", text);
    EXPECT_FALSE(read_external_backup_config(f.app).has_value()) << text;
  }
  ExtFixture f;
  EXPECT_FALSE(read_external_backup_config(f.app).has_value()) << "no file";
  f.app.data_.reset();
  EXPECT_FALSE(read_external_backup_config(f.app).has_value()) << "no data folder";
}

TEST(WriteExternalBackupConfig, WritesTheCompactObjectAndRemovesIt) {
  ExtFixture f;
  ASSERT_OK(write_external_backup_config(f.app, "/media/loja/Disco \"A\""));
  // The quotes in the path must be escaped, or the next read would find broken JSON and report no
  // folder.
  EXPECT_EQ(R"({"path":"/media/loja/Disco \"A\""})",
            test::file_text(f.data() / "external-backup.json"));
  EXPECT_EQ("/media/loja/Disco \"A\"", read_external_backup_config(f.app)->string());
  ASSERT_OK(remove_external_backup_config(f.app));
  EXPECT_FALSE(std::filesystem::exists(f.data() / "external-backup.json"));
  EXPECT_OK(remove_external_backup_config(f.app)) << "already gone";

  f.app.data_.reset();
  // Without a data folder, removing fails with a message, whereas reading just gives no folder.
  Status s = remove_external_backup_config(f.app);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ("Não foi possível localizar a pasta de dados: sem pasta pessoal", s.error().text());
}

}  // namespace
}  // namespace pdv
