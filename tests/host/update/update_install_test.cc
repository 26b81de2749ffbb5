/*
 * Runs installs on real files, with small programs that report 0.2.13 and 0.3.0 as the running and
 * the offered version. An install checks the feed, writes a backup, downloads the package,
 * verifies it, puts it in place of the running program and restarts. Many cases break one of these
 * steps and then check that the program file is unchanged and that no stray file lies beside it.
 * The later cases call install_program and start_program directly, using child processes, a file
 * size limit and unusable paths to reach failures of the system itself.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>


#include <cstdio>
#include <future>
#include <string>
#include <vector>

#include "store/db_state.h"
#include "store/document.h"
#include "update/update_commands.h"
#include "update/install_fixture.h"
#include "update/update_replace.h"

namespace pdv::test {
namespace {

TEST(UpdateInstall, BacksUpVerifiesReplacesAndRestarts) {
  InstallFixture f;
  // The signature is made with the fixture's key, whose public half goes into the request through
  // check_request.
  f.offer(kNewProgram, f.key.signature_of(kNewProgram));
  Result<Json> r = f.install();
  ASSERT_OK(r);
  EXPECT_TRUE(r.value().is_null());
  EXPECT_EQ(kNewProgram, file_text(f.exe));
  struct stat st{};
  ASSERT_EQ(0, ::stat(f.exe.c_str(), &st));
  // The downloaded bytes carry no file mode, so the install has to make the new file executable;
  // without that the restart could not run it.
  EXPECT_EQ(0755u, st.st_mode & 0777);
  EXPECT_EQ(1, f.restarts);
  // The external copy is requested once, with the path of the backup made before the update.
  EXPECT_EQ(std::vector<std::string>{f.backup().string()}, f.copied);
  std::string backup = file_text(f.backup());
  // The backup includes the PIN hashes, so it has to match what read_document_with_pins gives
  // below, not a document without them.
  EXPECT_NE(std::string::npos, backup.find(R"("pinHash":"$argon2id$)")) << backup;
  EXPECT_NE(std::string::npos, backup.find("Cachaça"));
  Result<std::string> stored =
      f.db.with([](Connection& c) { return read_document_with_pins(c); });
  ASSERT_OK(stored);
  EXPECT_EQ(stored.value(), backup) << "written from the store, as every backup is";
  // The replaced program stays beside the new one, to go back to.
  EXPECT_EQ((std::vector<std::string>{"pdv-tarvo", "pdv-tarvo.previous"}),
            f.names_in(f.exe.parent_path()));
  EXPECT_EQ(kOldProgram, file_text(previous_program_path(f.exe)));
  // The order counts as well: the manifest comes first, then the package, each asked for once.
  EXPECT_EQ((std::vector<std::string>{kFeedUrl, kPackageUrl}), f.feed.asked);
}

TEST(UpdateInstall, AcceptsPrehashedSignatures) {
  InstallFixture f;
  f.offer(kNewProgram, f.key.signature_of(kNewProgram, true));
  ASSERT_OK(f.install());
  EXPECT_EQ(kNewProgram, file_text(f.exe));
  // The first install left the new program here. Putting the old one back lets the last line tell
  // a refused install from one that went through.
  f.put_file(f.exe, kOldProgram);
  // One extra byte changes the hash of the package, so the signature made over the original hash
  // no longer matches.
  f.offer(kNewProgram + "!", f.key.signature_of(kNewProgram, true));
  EXPECT_FALSE(f.install().ok());
  EXPECT_EQ(kOldProgram, file_text(f.exe));
}

TEST(UpdateInstall, SaysSoWhenThePlatformCannotRestart) {
  InstallFixture f;  // its platform refuses to end the process
  f.offer(kNewProgram, f.key.signature_of(kNewProgram));
  UpdateInstallRequest r = f.request();
  // Without a restart function the install still completes and the answer is an error that carries
  // the instruction for the user. A failed result therefore does not prove that the program file
  // is unchanged.
  r.restart = nullptr;
  Result<Json> got = update_install(f.app, f.db, f.auth, f.ext, r);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ("A nova versão foi instalada. Feche e abra o aplicativo para usá-la.", got.error().text());
  EXPECT_EQ(kNewProgram, file_text(f.exe));
}

TEST(UpdateInstall, AnUncheckedPackageChangesNothing) {
  SigningKey other;
  // The id has eight bytes, as the key format requires, and differs from the fixture's. That leads
  // to the "other key" text instead of the one for a signature that does not match.
  other.key_id = "otherkey";
  InstallFixture f;
  std::string good = f.key.signature_of(kNewProgram);
  // The first rows fail on the signature itself. The later ones have a valid signature but the
  // wrong content: the signed comment names no version, an older version or another platform. In
  // the last row the comment says 0.3.0 while the program reports 0.2.13, which only running it
  // can reveal.
  struct {
    const char* name;
    std::string package;
    std::string signature;
    const char* text;
  } cases[] = {
      {"no signature", kNewProgram, "",
       "Falha ao instalar a atualização: o pacote não tem assinatura; nada foi instalado."},
      {"tampered", kNewProgram + "!", good,
       "Falha ao instalar a atualização: a assinatura do pacote não confere; nada foi instalado."},
      {"garbage", kNewProgram, "bm9wZQ==",
       "Falha ao instalar a atualização: a assinatura do pacote não confere; nada foi instalado."},
      {"other key", kNewProgram, other.signature_of(kNewProgram),
       "Falha ao instalar a atualização: o pacote foi assinado com outra chave; nada foi "
       "instalado."},
      {"signature without version", kNewProgram,
       f.key.signature_of(kNewProgram, false, "timestamp:1765843200\tfile:pdv-tarvo"),
       "Falha ao instalar a atualização: a assinatura não diz a versão e a plataforma do pacote; "
       "nada foi instalado."},
      {"an older build signed, offered as new", kNewProgram,
       f.key.signature_of(kNewProgram, false, "version:0.2.12 platform:linux-x86_64"),
       "Falha ao instalar a atualização: a versão assinada (0.2.12) não é a do manifesto (0.3.0); "
       "nada foi instalado."},
      {"signed for another platform", kNewProgram,
       f.key.signature_of(kNewProgram, false, "version:0.3.0 platform:windows-x86_64"),
       "Falha ao instalar a atualização: o pacote assinado é para outra plataforma "
       "(windows-x86_64); nada foi instalado."},
      {"program that tells another version", kOldProgram, f.key.signature_of(kOldProgram),
       "Falha ao instalar a atualização: o programa baixado diz ser a versão 0.2.13, não a 0.3.0; "
       "nada foi instalado."},
  };
  // One fixture serves all the rows, which works because each refused install has to leave the
  // program as it was for the next.
  for (const auto& c : cases) {
    f.offer(c.package, c.signature);
    Result<Json> r = f.install();
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(c.text, r.error().text()) << c.name;
    EXPECT_EQ(kOldProgram, file_text(f.exe)) << c.name;
    // A single name means that neither a temporary file nor a ".previous" copy was left behind.
    EXPECT_EQ((std::vector<std::string>{"pdv-tarvo"}), f.names_in(f.exe.parent_path())) << c.name;
    EXPECT_EQ(0, f.restarts) << c.name;
    EXPECT_TRUE(std::filesystem::exists(f.backup())) << c.name;  // written before the download
  }
}

TEST(UpdateInstall, SameKeyIdButForgedSignatureIsRefused) {
  InstallFixture f;
  SigningKey forger;
  forger.key_id = f.key.key_id;  // claims to be our key
  // With equal ids the comparison of ids passes, so the refusal has to come from the signature
  // verification; the text is the one for a mismatch, not for another key.
  f.offer(kNewProgram, forger.signature_of(kNewProgram));
  Result<Json> r = f.install();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ("Falha ao instalar a atualização: a assinatura do pacote não confere; nada foi instalado.",
            r.error().text());
  EXPECT_EQ(kOldProgram, file_text(f.exe));
}

TEST(UpdateInstall, StopsBeforeTheDownload) {
  InstallFixture f;
  f.offer(kNewProgram, f.key.signature_of(kNewProgram));

  // The feed now offers the running version itself, so the install ends before the backup and the
  // backups folder is never created.
  f.feed.files[kFeedUrl] = manifest("0.2.13", "", kPackageUrl, "x");
  EXPECT_EQ("Não há versão nova para instalar.", f.install().error().text());
  EXPECT_FALSE(std::filesystem::exists(f.backups()));

  f.offer(kNewProgram, f.key.signature_of(kNewProgram));
  // A plain file at the folder's path makes the backup fail, and an install without a backup must
  // not go on to the download.
  f.put_file(f.backups(), "a file where the folder goes");
  // Forgets the requests of the earlier attempt, so the list below belongs to this one alone.
  f.feed.asked.clear();
  Result<Json> r = f.install();
  ASSERT_FALSE(r.ok());
  // Shows that the manifest was read; with an empty list the loop below would pass without
  // checking anything.
  EXPECT_FALSE(f.feed.asked.empty());
  EXPECT_EQ(kOldProgram, file_text(f.exe));
  for (const std::string& url : f.feed.asked) EXPECT_NE(kPackageUrl, url);

  f.sign_in("gerente");
  EXPECT_EQ("Sem permissão para esta operação.", f.install().error().text());
}

TEST(UpdateInstall, NoPackageForThisPlatform) {
  InstallFixture f;
  // The version is newer, so the check itself succeeds; the install fails only when it looks for
  // this platform's package.
  Json m = {{"version", "0.3.0"},
            {"platforms", {{"windows-x86_64", {{"url", "https://x/y.exe"}, {"signature", "x"}}}}}};
  f.feed.files[kFeedUrl] = m.dump();
  EXPECT_EQ("Falha ao instalar a atualização: o manifesto não traz pacote para linux-x86_64",
            f.install().error().text());
  EXPECT_EQ(kOldProgram, file_text(f.exe));
}

// The dialog closed during the download and "Instalar e reiniciar" pressed
// again: the second install answers that one is under way, and the first
// leaves the previous program beside the new one.
TEST(UpdateInstallTwoAtOnce, TheSecondIsRefusedAndThePreviousProgramStays) {
  InstallFixture f;
  f.offer(kNewProgram, f.key.signature_of(kNewProgram));
  // The two promises fix the order without sleeping: one tells that the first install has reached
  // its download, the other holds it there until the second has answered.
  std::promise<void> downloading, second_answered;
  std::shared_future<void> go_on = second_answered.get_future().share();
  UpdateInstallRequest first = f.request();
  FeedFetch fetch = f.feed.fetcher();
  // The function can serve a single download, since setting a promise twice throws. It waits
  // before calling fetch, so the first install does not touch the feed's list while the second
  // call runs.
  first.download = [&downloading, fetch, go_on](const std::string& url) {
    downloading.set_value();
    go_on.wait();  // the package comes only after the second call answered
    return fetch(url);
  };
  // The async policy is needed: a deferred call would start only at get(), and the wait below
  // would never end.
  std::future<Result<Json>> running = std::async(std::launch::async, [&] {
    return update_install(f.app, f.db, f.auth, f.ext, first);
  });
  downloading.get_future().wait();
  Result<Json> second = update_install(f.app, f.db, f.auth, f.ext, f.request());
  // Has to come before the assertions. If one of them left the test earlier, the destructor of
  // "running" would wait for an install that is itself still waiting for this promise.
  second_answered.set_value();
  ASSERT_FALSE(second.ok());
  EXPECT_EQ("Uma atualização já está sendo instalada. Aguarde: o aplicativo vai reiniciar sozinho.",
            second.error().text());
  ASSERT_OK(running.get());
  EXPECT_EQ(1, f.restarts);
  EXPECT_EQ(kNewProgram, file_text(f.exe));
  EXPECT_EQ(kOldProgram, file_text(previous_program_path(f.exe)));
  EXPECT_EQ((std::vector<std::string>{"pdv-tarvo", "pdv-tarvo.previous"}),
            f.names_in(f.exe.parent_path()));
  // Once it is over, the next install is not refused.
  f.put_file(f.exe, kOldProgram);
  ASSERT_OK(f.install());
}

// Two copies of the program installing over one program file each write
// their own new file, and the previous program stays beside it.
TEST(UpdateInstallTwoAtOnce, InstallsOverOneFileNeverShareTheirNewFile) {
  TempDir dir;
  std::filesystem::path exe = dir.path() / "pdv-tarvo";
  // The two installs may happen not to overlap in a single round, so the race is tried ten times.
  for (int round = 0; round < 10; ++round) {
    BackupFixture::put_file(exe, kOldProgram);
    // Removes the copy kept by the round before, so the listing at the end shows what this round
    // produced.
    std::filesystem::remove(previous_program_path(exe));
    pid_t copies[2];
    for (pid_t& pid : copies) {
      // Separate processes share no memory, so a lock or flag inside the program could not keep
      // the two installs apart.
      pid = ::fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        Status s = install_program(exe, kNewProgram, "0.3.0", kSelfCheckTimeoutMs);
        // The child reports through its exit code and leaves with _exit, so it neither goes on
        // with the other tests nor flushes output buffers inherited from the parent. The message
        // still appears because stderr is not buffered.
        if (!s.ok()) std::fprintf(stderr, "%s\n", s.error().text().c_str());
        ::_exit(s.ok() ? 0 : 1);
      }
    }
    for (pid_t pid : copies) {
      int status = 0;
      ASSERT_EQ(pid, ::waitpid(pid, &status, 0));
      // Both installs have to succeed; the one that finishes later puts the same bytes in place
      // again.
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << round;
    }
    EXPECT_EQ(kNewProgram, file_text(exe)) << round;
    EXPECT_EQ((std::vector<std::string>{"pdv-tarvo", "pdv-tarvo.previous"}),
              BackupFixture::names_in(dir.path()))
        << round;
  }
}

TEST(InstallProgram, FailsWhenTheFolderIsGone) {
  TempDir dir;
  Status s = install_program(dir.path() / "nada" / "pdv-tarvo", kNewProgram, "0.3.0",
                             kSelfCheckTimeoutMs);
  EXPECT_FALSE(s.ok());
  // The install must not create the missing folder on its own.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "nada"));
}

TEST(UpdateReplace, AFullDiskLeavesTheOldProgramAndNoTemporaryFile) {
  TempDir dir;
  std::filesystem::path exe = dir.path() / "pdv-tarvo";
  BackupFixture::put_file(exe, kOldProgram);
  // The system refuses to let a file grow past 4 KB, as a full disk would.
  struct sigaction ignore {}, old_action {};
  // Writing past the limit raises SIGXFSZ, which ends the process by default. With the signal
  // ignored the write fails with an error that install_program can return.
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, &old_action);
  rlimit old_limit{};
  ::getrlimit(RLIMIT_FSIZE, &old_limit);
  rlimit small = old_limit;
  // Only the soft limit is lowered; the hard one stays, so the old value can be set again without
  // privileges. The new program has to be larger than 4096 bytes for the write to fail.
  small.rlim_cur = 4096;
  ASSERT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &small));
  Status s = install_program(exe, kNewProgram, "0.3.0", kSelfCheckTimeoutMs);
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  ::sigaction(SIGXFSZ, &old_action, nullptr);
  // The limit and the signal action hold for the whole process, so both are restored before the
  // results are judged and reported.
  EXPECT_FALSE(s.ok());
  EXPECT_EQ(kOldProgram, file_text(exe));
  EXPECT_EQ(std::vector<std::string>{"pdv-tarvo"}, BackupFixture::names_in(dir.path()));
}

TEST(UpdateReplace, APathThatCannotBeReplacedLeavesNoTemporaryFile) {
  TempDir dir;
  std::filesystem::path exe = dir.path() / "pdv-tarvo";
  BackupFixture::put_file(exe / "ocupado", "x");  // a folder that is not empty cannot be replaced
  EXPECT_FALSE(install_program(exe, kNewProgram, "0.3.0", kSelfCheckTimeoutMs).ok());
  // Only the occupied folder may remain; a new file written beside it before the failure has to be
  // removed.
  EXPECT_EQ(std::vector<std::string>{"pdv-tarvo"}, BackupFixture::names_in(dir.path()));
}

TEST(UpdateRestart, AProgramThatCannotStartIsAFailure) {
  TempDir dir;
  std::filesystem::path not_runnable = dir.path() / "pdv-tarvo";
  // The content is a real program, so the missing execute permission is the only reason it cannot
  // start.
  BackupFixture::put_file(not_runnable, kOldProgram);
  ::chmod(not_runnable.c_str(), 0644);
  for (const std::filesystem::path& program : {dir.path() / "nada", not_runnable}) {
    std::string path = program.string();
    // The array ends with a null pointer, as exec calls expect, and points into "path", which has
    // to outlive the call.
    char* argv[] = {path.data(), nullptr};
    Status s = start_program(program, argv);
    ASSERT_FALSE(s.ok()) << path;
    // Only a fragment is compared, because the two paths fail for different reasons: one does not
    // exist, the other may not be executed.
    EXPECT_NE(std::string::npos, s.error().text().find("erro do sistema")) << path;
  }
}

}  // namespace
}  // namespace pdv::test
