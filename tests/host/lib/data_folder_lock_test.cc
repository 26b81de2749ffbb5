#include "lib/data_folder_lock.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "testutil.h"

namespace pdv {
namespace {

// Two copies on one data folder numbered their sales alike and one sale
// vanished: only one may hold the folder, whatever session it runs in.
TEST(DataFolderLock, OneHolderAtATimeAndNoStaleLockAfterADeath) {
  test::TempDir home;
  std::filesystem::path dir = home.path() / "nova" / "com.tarvo.pdv";
  Result<std::unique_ptr<DataFolderLock>> first = lock_data_folder(dir);
  ASSERT_OK(first);
  EXPECT_TRUE(first.value()->held());
  EXPECT_TRUE(std::filesystem::is_regular_file(dir / kDataFolderLockName)) << "the folder is made";

  Result<std::unique_ptr<DataFolderLock>> second = lock_data_folder(dir);
  ASSERT_FALSE(second.ok());
  EXPECT_TRUE(second.error().is_denied());
  EXPECT_EQ(kAlreadyOpenText, second.error().text());

  first.value().reset();
  Result<std::unique_ptr<DataFolderLock>> again = lock_data_folder(dir);
  ASSERT_OK(again);
  again.value().reset();

  // A copy that is killed holding the lock leaves none behind.
  int ready[2];
  ASSERT_EQ(0, pipe(ready));
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Result<std::unique_ptr<DataFolderLock>> held = lock_data_folder(dir);
    char c = held.ok() ? '1' : '0';
    (void)!write(ready[1], &c, 1);
    pause();
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(1, read(ready[0], &c, 1));
  EXPECT_EQ('1', c);
  EXPECT_FALSE(lock_data_folder(dir).ok()) << "held by the child";
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_OK(lock_data_folder(dir));
  close(ready[0]);
  close(ready[1]);
}

// Deleting the lock file under a running copy let a second copy make a
// new one and lock it: the folder itself stays locked.
TEST(DataFolderLock, ADeletedLockFileLetsNoSecondCopyIn) {
  test::TempDir home;
  std::filesystem::path dir = home.path() / "com.tarvo.pdv";
  int ready[2];
  ASSERT_EQ(0, pipe(ready));
  pid_t running = fork();
  ASSERT_GE(running, 0);
  if (running == 0) {
    Result<std::unique_ptr<DataFolderLock>> held = lock_data_folder(dir);
    char c = held.ok() && held.value()->held() ? '1' : '0';
    (void)!write(ready[1], &c, 1);
    pause();
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(1, read(ready[0], &c, 1));
  ASSERT_EQ('1', c);
  ASSERT_TRUE(std::filesystem::remove(dir / kDataFolderLockName));
  Result<std::unique_ptr<DataFolderLock>> second = lock_data_folder(dir, std::chrono::milliseconds(200));
  ASSERT_FALSE(second.ok()) << "a second copy got in";
  EXPECT_EQ(kAlreadyOpenText, second.error().text());
  kill(running, SIGKILL);
  waitpid(running, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
  EXPECT_OK(lock_data_folder(dir)) << "once the copy is gone";
}

TEST(DataFolderLock, AFolderThatCannotBeMadeIsLeftToSetUp) {
  test::TempDir home;
  std::filesystem::path file = home.path() / "arquivo";
  { std::ofstream(file) << "x"; }
  Result<std::unique_ptr<DataFolderLock>> got = lock_data_folder(file / "com.tarvo.pdv");
  ASSERT_OK(got);
  EXPECT_FALSE(got.value()->held());
}

}  // namespace
}  // namespace pdv
