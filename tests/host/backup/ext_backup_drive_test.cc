// The external copy goes only to the drive the folder was chosen on: a
// small file system of the test's own stands for the pen drive, mounted at
// a fixed point and then taken away.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "backup/ext_backup_commands.h"
#include "backup/ext_backup_config.h"
#include "backup/ext_backup_copy.h"
#include "backup/ext_backup_fixture.h"
#include "backup/ext_backup_folder.h"
#include "backup/ext_backup_verify.h"

namespace pdv {
namespace {

using test::BackupFixture;
using test::ExtFixture;
using test::kExtT;

bool write_proc(const char* file, const std::string& text) {
  int fd = ::open(file, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return ok;
}

// Mounts a small tmpfs at "dir" in a mount namespace of this test process
// (in a user namespace too when not root). Empty when mounted, else why not.
std::string mount_small_disk(const std::filesystem::path& dir) {
  uid_t uid = ::getuid();
  gid_t gid = ::getgid();
  if (::unshare(CLONE_NEWNS | (uid == 0 ? 0 : CLONE_NEWUSER)) != 0) {
    return std::string("no mount namespace: ") + std::strerror(errno);
  }
  if (uid != 0 && !(write_proc("/proc/self/setgroups", "deny") &&
                    write_proc("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
                    write_proc("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))) {
    return "no user namespace mapping";
  }
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      ::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=1m,mode=0700") != 0) {
    return std::string("no tmpfs: ") + std::strerror(errno);
  }
  return "";
}

// Once the pen drive at a fixed mount point was gone, the copies went to
// the empty mount point on the computer's own disk, the status said they
// were made and "Verificar cópia" vouched for them.
TEST(ExtBackupDrive, AMountPointLeftEmptyIsRefusedAndNothingIsWrittenThere) {
  ExtFixture f;
  std::string why = mount_small_disk(f.drive());
  if (!why.empty()) GTEST_SKIP() << why;
  f.put_auto(kExtT - 60'000, R"({"products":[],"sales":[]})");
  ASSERT_OK(set_external_folder(f.app, f.ext, f.drive(), f.clock));
  ASSERT_EQ(std::vector<std::string>{"auto-1765799940000.json"}, BackupFixture::names_in(f.copies()));
  ASSERT_OK(external_backup_verify(f.app, f.auth));

  ASSERT_EQ(0, ::umount2(f.drive().c_str(), MNT_DETACH));
  ASSERT_TRUE(std::filesystem::is_empty(f.drive())) << "the mount point, on this computer's disk";
  std::filesystem::path next = f.put_auto(kExtT, R"({"products":[],"sales":[]})");
  copy_to_external_if_configured(f.app, f.ext, next, f.clock);
  const std::string refused = "pasta indisponível (" + f.drive().string() +
                              "): a unidade escolhida não está lá (a pasta está no disco deste "
                              "computador); ligue a unidade ou escolha a pasta de novo.";
  EXPECT_EQ(std::optional<std::string>(refused), f.status().last_error);
  EXPECT_TRUE(std::filesystem::is_empty(f.drive())) << "nothing written on the internal disk";
  Result<Json> verified = external_backup_verify(f.app, f.auth);
  ASSERT_FALSE(verified.ok());
  EXPECT_EQ(refused, verified.error().text());
  EXPECT_EQ(false, external_backup_get(f.app, f.auth, f.ext).value()["folderOk"]);
}

}  // namespace
}  // namespace pdv
