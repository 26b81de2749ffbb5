// Detection of the cloud sync folders on this computer.
#include "backup/ext_backup_cloud.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "backup/backup_fixture.h"

namespace pdv {
namespace {

using test::BackupFixture;

// Replaces the environment, the mount folders and the list of running programs with made-up ones
// under a temporary folder, so results do not depend on the computer that runs the test. "asked"
// counts the questions about each program.
struct CloudFixture {
  test::TempDir dir;
  std::map<std::string, std::string> env;
  std::map<std::string, int> asked;
  std::vector<std::string> running_programs;

  std::filesystem::path home() const { return dir.path() / "home"; }
  std::filesystem::path mounts() const { return dir.path() / "media"; }

  std::string folder(const std::filesystem::path& p) {
    std::filesystem::create_directories(p);
    return p.string();
  }

  // Sources are built anew for each call but read the fixture's maps, so a test can change "env"
  // between two detections.
  std::vector<CloudFolder> detect() {
    CloudSources sources{.env = [this](const char* name) -> std::optional<std::string> {
                           auto it = env.find(name);
                           // An unset variable is told apart from one that is set but empty.
                           if (it == env.end()) return std::nullopt;
                           return it->second;
                         },
                         .mount_roots = std::vector<std::filesystem::path>{mounts()},
                         .running =
                             [this](const std::string& program) {
                               ++asked[program];
                               return std::find(running_programs.begin(), running_programs.end(),
                                                program) != running_programs.end();
                             }};
    return detect_cloud_folders(sources);
  }
};

std::vector<std::string> kinds_and_paths(const std::vector<CloudFolder>& found) {
  std::vector<std::string> out;
  for (const CloudFolder& f : found) out.push_back(f.kind + " " + f.path);
  return out;
}

// OneDrive names the same folder as OneDriveConsumer, written without the blanks and the slash,
// and must not appear twice. A trailing backslash is dropped as well. PENDRIVE has no "My Drive"
// inside, so that mount gives nothing.
TEST(DetectCloudFolders, OffersEachExistingFolderOnceInSourceOrder) {
  CloudFixture f;
  std::string personal = f.folder(f.dir.path() / "OneDrive - Pessoal");
  f.env["OneDriveConsumer"] = " " + personal + "/ ";
  f.env["OneDrive"] = personal;
  f.env["OneDriveCommercial"] = f.folder(f.dir.path() / "OneDrive - Loja") + "\\";
  f.env["HOME"] = f.home().string();
  std::string dropbox = f.folder(f.home() / "Dropbox");
  std::string business = f.folder(f.home() / "Dropbox (Loja)");
  BackupFixture::put_file(
      f.home() / ".dropbox" / "info.json",
      canonical_text(Json{{"personal", {{"path", dropbox}}}, {"business", {{"path", business}}}}));
  std::string gdrive = f.folder(f.home() / "Google Drive");
  std::string stream = f.folder(f.mounts() / "GDRIVE" / "My Drive");
  f.folder(f.mounts() / "PENDRIVE");

  EXPECT_EQ((std::vector<std::string>{
                "onedrive " + personal,
                "onedrive-empresa " + f.dir.path().string() + "/OneDrive - Loja",
                "dropbox " + dropbox,
                "dropbox-empresa " + business,
                "gdrive " + gdrive,
                "gdrive " + stream,
            }),
            kinds_and_paths(f.detect()));
}

TEST(DetectCloudFolders, ReadsTheOneDriveClientsSyncFolder) {
  CloudFixture f;
  f.env["HOME"] = f.home().string();
  std::string sync = f.folder(f.home() / "Nuvem" / "OneDrive Loja");
  f.folder(f.home() / "OneDrive");
  // Only the last line counts. The first is commented out, and the second merely begins with the
  // same letters as the key. In the value, "~" stands for HOME and the final slash is dropped.
  BackupFixture::put_file(f.home() / ".config" / "onedrive" / "config",
                          "# sync_dir = \"~/OneDrive\"\n"
                          "sync_dir_permissions = \"700\"\n"
                          "  sync_dir = \"~/Nuvem/OneDrive Loja/\"  \n");
  EXPECT_EQ((std::vector<std::string>{"onedrive " + sync,
                                      "onedrive " + (f.home() / "OneDrive").string()}),
            kinds_and_paths(f.detect()));

  std::string other = f.folder(f.dir.path() / "cfg-sync");
  // The config folder named here goes before the one under HOME, so its sync folder comes first.
  // Only that first entry is checked.
  f.env["XDG_CONFIG_HOME"] = (f.dir.path() / "cfg").string();
  BackupFixture::put_file(f.dir.path() / "cfg" / "onedrive" / "config",
                          "sync_dir = \"" + other + "\"\n");
  EXPECT_EQ("onedrive " + other, kinds_and_paths(f.detect()).at(0));
}

TEST(DetectCloudFolders, DropsWhatIsNotAnExistingFolder) {
  CloudFixture f;
  // Three bad values: a folder that does not exist, a bare root between blanks, and a byte that is
  // not valid UTF-8.
  f.env["OneDrive"] = (f.dir.path() / "sumiu").string();
  f.env["OneDriveConsumer"] = " / ";
  f.env["OneDriveCommercial"] = "\xFF";
  f.env["HOME"] = f.home().string();
  BackupFixture::put_file(f.home() / "Dropbox", "a file");
  // The file parses but the path is a number. The two versions below have a text where an object
  // belongs, then broken JSON; each must yield no folder and no failure.
  BackupFixture::put_file(f.home() / ".dropbox" / "info.json", R"({"personal":{"path":5}})");
  EXPECT_EQ(std::vector<std::string>{}, kinds_and_paths(f.detect()));

  BackupFixture::put_file(f.home() / ".dropbox" / "info.json", R"({"personal":"x"})");
  EXPECT_EQ(std::vector<std::string>{}, kinds_and_paths(f.detect()));
  BackupFixture::put_file(f.home() / ".dropbox" / "info.json", "[1");
  EXPECT_EQ(std::vector<std::string>{}, kinds_and_paths(f.detect()));
}

TEST(DetectCloudFolders, ALinkToAFolderAlreadyFoundIsTheSameFolder) {
  CloudFixture f;
  std::string real = f.folder(f.dir.path() / "onedrive-sync");
  f.env["OneDrive"] = real;
  f.env["HOME"] = f.home().string();
  // The link needs its parent folder to exist. The environment is looked at before HOME, so the
  // path kept is the real one, not the link.
  std::filesystem::create_directories(f.home());
  std::filesystem::create_directory_symlink(real, f.home() / "OneDrive");
  EXPECT_EQ(std::vector<std::string>{"onedrive " + real}, kinds_and_paths(f.detect()));
}

TEST(DetectCloudFolders, AsksAboutEachClientProgramOncePerDetection) {
  CloudFixture f;
  f.env["HOME"] = f.home().string();
  f.folder(f.home() / "OneDrive");
  f.folder(f.home() / "My Drive");
  f.folder(f.home() / "Meu Drive");
  // Both Drive folders belong to this one program, so both must show as running after a single
  // question.
  f.running_programs = {"google-drive-ocamlfuse"};
  std::vector<CloudFolder> found = f.detect();
  ASSERT_EQ(3u, found.size());
  EXPECT_EQ(R"({"kind":"onedrive","label":"OneDrive","path":")" + (f.home() / "OneDrive").string() +
                R"(","running":false})",
            canonical_text(cloud_folder_json(found[0])));
  EXPECT_EQ("Google Drive", found[1].label);
  EXPECT_TRUE(found[1].running);
  EXPECT_TRUE(found[2].running);
  // The whole map is compared, so a question about a client whose folder was not found would fail
  // here too.
  EXPECT_EQ((std::map<std::string, int>{{"google-drive-ocamlfuse", 1}, {"onedrive", 1}}), f.asked);
  f.detect();
  EXPECT_EQ(2, f.asked["onedrive"]) << "a fresh cache for each detection";
}

// Depends on the test program being called backup_tests; renaming it breaks the first two checks.
// The second shows that upper and lower case count as the same.
TEST(ProgramRunning, FindsThisTestAndNotAnInventedName) {
  EXPECT_TRUE(program_running("backup_tests"));
  EXPECT_TRUE(program_running("BACKUP_TESTS"));
  EXPECT_FALSE(program_running("nenhum-programa-assim"));
}

}  // namespace
}  // namespace pdv
