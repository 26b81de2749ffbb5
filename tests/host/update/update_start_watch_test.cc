#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "telemetry/error_log.h"
#include "update/install_fixture.h"
#include "update/update_replace.h"
#include "update/update_start_watch.h"

namespace pdv::test {
namespace {

constexpr char kPutBackText[] =
    "A atualização para a versão 0.3.0 não abriu e foi desfeita: o programa voltou para a "
    "versão 0.2.13.";

struct WatchFixture : InstallFixture {
  std::filesystem::path marker() const { return data() / kStartWatchFile; }
  std::string state() const { return parse_json(file_text(marker())).value()["state"]; }
  StartWatch start() { return check_start_watch(data(), exe, error_log_path(data())); }
  Json notice(bool store_open = true) { return update_start_notice(app, store_open).value(); }

  void installed() {
    offer(kNewProgram, key.signature_of(kNewProgram));
    ASSERT_OK(install());
    ASSERT_EQ("installed", state());
  }
};

// The watch used to end at the first page boot: now only a version that
// has drawn its window with the store open and then ran a while, or had
// an operator sign in, is taken as working.
TEST(UpdateStartWatch, TheWatchEndsOnlyOnceTheNewVersionHasShownItWorks) {
  WatchFixture f;
  f.installed();
  EXPECT_EQ(StartWatch::kFirstStart, f.start());
  EXPECT_EQ("started", f.state());
  EXPECT_EQ(Json(nullptr), f.notice(false));  // its set-up refused the store
  EXPECT_EQ("started", f.state());
  EXPECT_FALSE(first_start_shown(f.data(), f.exe));
  EXPECT_EQ(Json(nullptr), f.notice());  // the window is up with the store open
  EXPECT_EQ("shown", f.state());
  EXPECT_TRUE(first_start_shown(f.data(), f.exe)) << "the installing program may leave";
  EXPECT_TRUE(start_watch_shown(f.data()));
  start_watch_proven(f.data());  // signed in, or ran a while
  EXPECT_FALSE(std::filesystem::exists(f.marker()));
  EXPECT_EQ(StartWatch::kNone, f.start());
  EXPECT_EQ(kNewProgram, file_text(f.exe));
}

// A version that brought its window up and died seconds later was never
// put back: two such starts in a row put it back.
TEST(UpdateStartWatch, TwoStartsInARowThatDieAfterTheWindowPutThePreviousBack) {
  WatchFixture f;
  f.installed();
  ASSERT_EQ(StartWatch::kFirstStart, f.start());
  (void)f.notice();  // window up, then it dies
  ASSERT_EQ("shown", f.state());
  Json marker = parse_json(file_text(f.marker())).value();
  marker["pid"] = 999999999;  // the process that died
  f.put_file(f.marker(), marker.dump());
  EXPECT_EQ(StartWatch::kFirstStart, f.start()) << "one more start, watched";
  EXPECT_EQ("started", f.state());
  EXPECT_EQ(kNewProgram, file_text(f.exe));
  (void)f.notice();
  marker = parse_json(file_text(f.marker())).value();
  EXPECT_EQ(1, marker["failures"]);
  marker["pid"] = 999999999;
  f.put_file(f.marker(), marker.dump());
  EXPECT_EQ(StartWatch::kPutBack, f.start());
  EXPECT_EQ(kOldProgram, file_text(f.exe));
  EXPECT_EQ(Json(kPutBackText), f.notice());
}

// A ".previous" that could not run was renamed over the program, and from
// then on nothing started: only a program of this computer that answers
// its self-check is put back.
TEST(UpdateStartWatch, APreviousProgramThatCannotRunIsNeverPutBack) {
  struct {
    const char* what;
    std::string bytes;
    mode_t mode;
  } cases[] = {
      {"not executable", kOldProgram, 0644},
      {"not a program", "#!/bin/sh\necho 0.2.13\n", 0755},
      {"silent at its self-check", file_text(PDV_FAKE_SILENT), 0755},
  };
  for (const auto& c : cases) {
    WatchFixture f;
    f.installed();
    ASSERT_EQ(StartWatch::kFirstStart, f.start());
    std::filesystem::path previous = previous_program_path(f.exe);
    std::filesystem::remove(previous);
    f.put_file(previous, c.bytes);
    ::chmod(previous.c_str(), c.mode);
    EXPECT_EQ(StartWatch::kNone, f.start()) << c.what;
    EXPECT_EQ(kNewProgram, file_text(f.exe)) << c.what << ": the program at the path stays";
    EXPECT_EQ(c.bytes, file_text(previous)) << c.what;
    std::vector<std::string> log = recent_error_lines(error_log_path(f.data()), 10);
    ASSERT_EQ(1u, log.size()) << c.what;
    EXPECT_NE(std::string::npos, log[0].find("o programa anterior não serve")) << log[0];
    EXPECT_FALSE(put_previous_program_back(f.exe).ok()) << c.what;
    EXPECT_EQ(kNewProgram, file_text(f.exe)) << c.what;
  }
}

// A signed new version that dies before its window is up: the next start
// finds the watch still standing and puts the previous program back.
TEST(UpdateStartWatch, ANewVersionThatCrashesOnStartIsUndoneAtTheNextStart) {
  WatchFixture f;
  f.installed();
  ASSERT_EQ(StartWatch::kFirstStart, f.start());  // ... and it crashes here
  EXPECT_EQ(StartWatch::kPutBack, f.start());
  EXPECT_EQ(kOldProgram, file_text(f.exe));
  EXPECT_EQ(std::vector<std::string>{"pdv-tarvo"}, f.names_in(f.exe.parent_path()));
  std::vector<std::string> log = recent_error_lines(error_log_path(f.data()), 10);
  ASSERT_EQ(1u, log.size());
  EXPECT_NE(std::string::npos, log[0].find(std::string("\tupdate\t") + kPutBackText)) << log[0];
  // The previous program then starts in its place and is not watched.
  EXPECT_EQ(StartWatch::kNone, f.start());
  EXPECT_EQ(kOldProgram, file_text(f.exe));
  // Its window says what happened, once.
  EXPECT_EQ(Json(kPutBackText), f.notice());
  EXPECT_EQ(Json(nullptr), f.notice());
  EXPECT_FALSE(std::filesystem::exists(f.marker()));
}

TEST(UpdateStartWatch, WhatIsNotAWatchedStartIsLeftAlone) {
  WatchFixture f;
  // No marker; a page that asks before any start was watched.
  EXPECT_EQ(StartWatch::kNone, f.start());
  EXPECT_EQ(Json(nullptr), f.notice());
  // A failed install leaves no watch.
  f.offer(kOldProgram, f.key.signature_of(kOldProgram));
  ASSERT_FALSE(f.install().ok());
  EXPECT_FALSE(std::filesystem::exists(f.marker()));
  // Installed but the page of the running version reloads: still watched.
  f.installed();
  EXPECT_EQ(Json(nullptr), f.notice());
  EXPECT_EQ("installed", f.state());
  // Another program file's watch.
  std::filesystem::path other = f.dir.path() / "outro" / "pdv-tarvo";
  EXPECT_EQ(StartWatch::kNone, check_start_watch(f.data(), other, error_log_path(f.data())));
  EXPECT_EQ("installed", f.state());
  // Unreadable markers count as none.
  for (const char* text : {"", "{", "[]", R"({"state":"started"})"}) {
    f.put_file(f.marker(), text);
    EXPECT_EQ(StartWatch::kNone, f.start()) << text;
    EXPECT_EQ(kNewProgram, file_text(f.exe)) << text;
  }
}

// A second launch (a double click) while the first start is still on its
// way: that start is not taken for one that died.
TEST(UpdateStartWatch, ASecondLaunchDuringTheFirstStartLeavesItAlone) {
  WatchFixture f;
  f.installed();
  ASSERT_EQ(StartWatch::kFirstStart, f.start());
  // The first start's process: a program still running from that file.
  f.put_file(f.exe, file_text("/bin/sleep"));
  ::chmod(f.exe.c_str(), 0755);
  pid_t first = ::fork();
  ASSERT_GE(first, 0);
  if (first == 0) {
    ::execl(f.exe.c_str(), "pdv-tarvo", "30", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  Json marker = parse_json(file_text(f.marker())).value();
  marker["pid"] = first;
  f.put_file(f.marker(), marker.dump());
  auto runs_it = [&] {
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/" + std::to_string(first) + "/exe", ec) == f.exe;
  };
  for (int i = 0; i < 200 && !runs_it(); ++i) ::usleep(10000);
  EXPECT_EQ(StartWatch::kNone, f.start());
  EXPECT_EQ("started", f.state());
  EXPECT_TRUE(std::filesystem::exists(previous_program_path(f.exe)));
  // Once it has died, the next start puts the previous program back.
  ::kill(first, SIGKILL);
  ::waitpid(first, nullptr, 0);
  EXPECT_EQ(StartWatch::kPutBack, f.start());
  EXPECT_EQ(kOldProgram, file_text(f.exe));
}

TEST(UpdateStartWatch, WithoutAPreviousProgramTheStartGoesOn) {
  WatchFixture f;
  f.installed();
  ASSERT_EQ(StartWatch::kFirstStart, f.start());
  std::filesystem::remove(previous_program_path(f.exe));
  EXPECT_EQ(StartWatch::kNone, f.start());
  EXPECT_EQ(kNewProgram, file_text(f.exe));
  EXPECT_FALSE(std::filesystem::exists(f.marker()));
  std::vector<std::string> log = recent_error_lines(error_log_path(f.data()), 10);
  ASSERT_EQ(1u, log.size());
  EXPECT_NE(std::string::npos, log[0].find("não pôde ser posto de volta")) << log[0];
}

TEST(UpdateStartWatch, AnUnwritableDataFolderStopsTheInstallBeforeTheProgramChanges) {
  WatchFixture f;
  f.offer(kNewProgram, f.key.signature_of(kNewProgram));
  f.put_file(f.marker() / "x", "a folder where the marker goes");
  Result<Json> r = f.install();
  ASSERT_FALSE(r.ok());
  EXPECT_NE(std::string::npos, r.error().text().find("nada foi instalado")) << r.error().text();
  EXPECT_EQ(kOldProgram, file_text(f.exe));
  EXPECT_EQ(std::vector<std::string>{"pdv-tarvo"}, f.names_in(f.exe.parent_path()));
}

}  // namespace
}  // namespace pdv::test
