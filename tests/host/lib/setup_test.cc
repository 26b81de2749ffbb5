/*
 * Exercises start-up against real files in temporary folders: a test prepares a data folder, hands
 * it to run_setup through a FixedDirPlatform, then checks the returned Status, the Db and what is
 * left on disk. Several tests start twice: a first run in an inner scope makes a sound store and
 * closes it, then the file or folder is damaged, locked or write-protected before the next run.
 * Error texts are often compared only by their beginning, because a system reason may follow. The
 * last test covers the other end of a run, storing what a locked session still holds.
 */
#include "lib/setup.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "auth/auth_state.h"
#include "auth/document_commands.h"
#include "auth/session.h"
#include "lib/headless_platform.h"
#include "store/db_state.h"
#include "backup/damaged_store.h"
#include "store/document.h"
#include "testutil.h"
#include "util/files.h"

namespace pdv {
namespace {

// Holds a Result rather than a plain path, so the same class can also play a platform that cannot
// find its data folder; the table of failure texts passes an Error this way.
class FixedDirPlatform : public HeadlessPlatform {
 public:
  explicit FixedDirPlatform(Result<std::filesystem::path> dir) : dir_(std::move(dir)) {}
  // Hands out a copy and keeps its own, so one platform object can serve several run_setup calls
  // in a test.
  Result<std::filesystem::path> data_dir() override { return dir_; }

 private:
  Result<std::filesystem::path> dir_;
};

// Makes "file" (or folder) impossible to write: immutable for root (whom
// file modes do not stop), read-only by its mode otherwise. False when the
// file system offers neither.
bool write_protect(const std::filesystem::path& file, bool on) {
  // A folder keeps its search bit (0500), so files inside can still be reached while adding or
  // deleting entries fails; a plain file gets 0400. Switching off sets 0700 or 0600 outright, the
  // modes set-up itself gives, and does not remember an earlier mode.
  bool folder = std::filesystem::is_directory(file);
  if (::geteuid() != 0) {
    return ::chmod(file.c_str(), on ? (folder ? 0500 : 0400) : (folder ? 0700 : 0600)) == 0;
  }
  // The flag calls need a descriptor. Read-only is enough, works for a folder too, and is still
  // granted while the file is immutable, so the same path can take the flag off again.
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  // The present flags are read first so that only the immutable bit changes. If reading fails,
  // "done" is false and the && below skips the write, so the zero in "flags" never replaces real
  // attributes.
  bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
  done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  ::close(fd);
  return done;
}

// The error log of the data folder "dir", "" when there is none.
std::string error_log_text(const std::filesystem::path& dir) {
  // A log that is missing, unreadable or empty gives the same "", so a comparison with "" shows
  // that nothing was logged, not that the file is absent.
  Result<std::string> text = read_whole_file(dir / "logs" / "erros.log");
  return text.ok() ? text.value() : std::string();
}

mode_t mode_of(const std::filesystem::path& p) {
  // Zeroed first, so a path that cannot be examined yields 0, which matches neither 0600 nor 0700
  // and fails the comparison. The mask drops the file type and keeps the permission bits.
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mode & 0777;
}

}  // namespace

TEST(Setup, FirstStartCreatesAPrivateFolderAndDatabase) {
  test::TempDir tmp;
  // Neither "a" nor the folder below it exists yet, so set-up has to create the missing parent as
  // well.
  std::filesystem::path dir = tmp.path() / "a" / "com.tarvo.pdv";
  FixedDirPlatform app(dir);
  Db db;
  ASSERT_OK(run_setup(app, db));
  EXPECT_TRUE(db.has_connection());
  EXPECT_EQ(0700u, mode_of(dir));
  EXPECT_EQ(0600u, mode_of(dir / "pdv-tarvo.db"));
  // The write-ahead log holds freshly saved rows, so it must be as private as the database. SQLite
  // removes it when the last connection closes, hence the check while "db" is still open.
  EXPECT_EQ(0600u, mode_of(dir / "pdv-tarvo.db-wal"));
  // SQLite gives a new file user_version 0, so reading 2 shows that set-up has written the schema
  // version.
  Result<int64_t> version = db.with([](Connection& c) { return c.query_int64("PRAGMA user_version"); });
  ASSERT_OK(version);
  EXPECT_EQ(2, version.value());
  // Only the folder and the database: the other folders come with their users.
  EXPECT_FALSE(std::filesystem::exists(dir / "backups"));
  EXPECT_FALSE(std::filesystem::exists(dir / "logs"));
}

TEST(Setup, StartUpRemovesOnlyItsOwnTemporaryBackupFiles) {
  test::TempDir tmp;
  std::filesystem::path dir = tmp.path() / "com.tarvo.pdv";
  std::filesystem::path backups = dir / "backups";
  std::filesystem::path copies = tmp.path() / "pendrive" / "PDV-Tarvo-backup";
  auto put = [](const std::filesystem::path& p) {
    std::filesystem::create_directories(p.parent_path());
    ASSERT_OK(write_whole_file(p, "x"));
  };
  // Both files to be removed pair a backup name and a number with ".json.tmp", one directly in
  // "backups" and one in "auto" beneath it.
  const std::filesystem::path own[] = {backups / "auto" / "auto-1765800000000.json.tmp",
                                       backups / "pdv-backup-1765800000000.json.tmp"};
  // The first two lie in the same folders and also end in ".tmp", so a sweep by ending alone would
  // fail here. The third has the right kind of name but lies outside the data folder.
  const std::filesystem::path kept[] = {
      backups / "planilha.xlsx.tmp", backups / "auto" / "sync.tmp",
      // The external folder's leftovers wait for its next copy.
      copies / "auto-1765700000000.json.tmp"};
  for (const auto& p : own) put(p);
  for (const auto& p : kept) put(p);
  put(dir / "external-backup.json");
  // The setting names "pendrive", while the leftover lies in "PDV-Tarvo-backup" beneath it. Set-up
  // can thus learn of the external folder and must still leave it alone.
  ASSERT_OK(write_whole_file(dir / "external-backup.json",
                             R"({"path":")" + (tmp.path() / "pendrive").string() + R"("})"));
  FixedDirPlatform app(dir);
  Db db;
  ASSERT_OK(run_setup(app, db));
  for (const auto& p : own) EXPECT_FALSE(std::filesystem::exists(p)) << p;
  for (const auto& p : kept) EXPECT_TRUE(std::filesystem::exists(p)) << p;
}

// The print jobs a previous run could not cancel are taken up at start; a
// list that cannot be read is named in the error log and stops nothing.
TEST(Setup, StartUpTakesUpTheListOfPrintJobsToCancel) {
  test::TempDir tmp;
  std::filesystem::path dir = tmp.path() / "com.tarvo.pdv";
  std::filesystem::create_directories(dir);
  // The text stops after the colon, so the file can be read but is not valid JSON.
  ASSERT_OK(write_whole_file(dir / "impressao-pendente.json", "{\"jobs\":"));
  FixedDirPlatform app(dir);
  Db db;
  ASSERT_OK(run_setup(app, db));
  EXPECT_TRUE(db.has_connection());
  std::string log = error_log_text(dir);
  // The search begins at the tab before the tag and ends at the parenthesis after the path, which
  // leaves the start of the log line and the reason for the failure open.
  EXPECT_NE(std::string::npos, log.find("\timpressao\tA lista de impressões a cancelar (" +
                                        (dir / "impressao-pendente.json").string() + ")"))
      << log;
}

TEST(Setup, FailureTextsNameTheStepAndLeaveDbEmpty) {
  test::TempDir tmp;
  // An ordinary file stands where a parent folder is needed. Creating a folder beneath it fails
  // with ENOTDIR, which is the 20 in the expected text on Linux.
  std::filesystem::path blocker = tmp.path() / "arquivo";
  std::ofstream(blocker) << "x";
  std::filesystem::path unreadable_db = tmp.path() / "db-is-dir";
  // A folder takes the database's own name, so the data folder is fine and the failure comes only
  // at the step that opens the file.
  std::filesystem::create_directories(unreadable_db / "pdv-tarvo.db");

  struct {
    Result<std::filesystem::path> dir;
    std::string want_prefix;
  } cases[] = {
      {Error::NotFound("sem HOME"), "Não foi possível localizar a pasta de dados: sem HOME"},
      {blocker / "com.tarvo.pdv",
       "Não foi possível criar a pasta de dados (" + (blocker / "com.tarvo.pdv").string() +
           "): não é uma pasta (erro do sistema 20)"},
      {unreadable_db, "Não foi possível abrir o banco (" +
                          (unreadable_db / "pdv-tarvo.db").string() + "): "},
  };
  for (const auto& c : cases) {
    FixedDirPlatform app(c.dir);
    Db db;
    Status s = run_setup(app, db);
    ASSERT_FALSE(s.ok()) << c.want_prefix;
    // Position 0 means the text begins with the prefix. For the database case the prefix ends at
    // "): " and whatever reason follows is not fixed.
    EXPECT_EQ(0u, s.error().text().find(c.want_prefix)) << s.error().text();
    EXPECT_FALSE(db.has_connection());
    // Without a connection the function must not run; Db answers with its own error instead, so
    // callers get a plain sentence.
    Result<int64_t> r = db.with([](Connection& conn) { return conn.query_int64("SELECT 1"); });
    ASSERT_FALSE(r.ok());
    EXPECT_EQ("Banco de dados indisponível.", r.error().text());
  }
}

TEST(Setup, StartupErrorTextAdvisesClosingOtherProgramsOnlyForALock) {
  // The assurance that the data is unchanged stands in both texts; the flag adds only the advice
  // after it.
  EXPECT_EQ("X\n\nSeus dados não foram alterados. Feche outros programas que possam estar usando "
            "o arquivo e abra o PDV novamente.",
            startup_error_text("X", true));
  EXPECT_EQ("X\n\nSeus dados não foram alterados.", startup_error_text("X", false));
}

TEST(Setup, ALockHeldByAnotherProgramFailsAsALock) {
  test::TempDir tmp;
  std::filesystem::path dir = tmp.path() / "com.tarvo.pdv";
  FixedDirPlatform app(dir);
  {
    // Makes a sound database, so the lock is the sole trouble the later start can meet. The scope
    // closes this connection first, since it would stand in the way of the exclusive lock.
    Db first;
    ASSERT_OK(run_setup(app, first));
  }
  std::unique_ptr<Connection> other = Connection::open(dir / "pdv-tarvo.db", 1000).value();
  // In write-ahead mode BEGIN EXCLUSIVE alone still lets others read. Setting the locking mode
  // first keeps them out entirely, and "other" must stay alive until run_setup has returned.
  ASSERT_OK(other->exec("PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE"));
  Db db;
  Status s = run_setup(app, db);  // waits out the busy time-out first
  ASSERT_FALSE(s.ok());
  // A lock counts as "denied", whereas a folder without write permission does not; that difference
  // tells whether closing other programs can help.
  EXPECT_TRUE(s.error().is_denied()) << s.error().text();
  EXPECT_EQ(0u, s.error().text().find("Não foi possível preparar o banco (")) << s.error().text();
}

TEST(SetupFault, ADamagedFileLeadsToTheLoadFailureScreenUntouched) {
  struct Case {
    const char* what;
    void (*damage)(const std::filesystem::path&);
  };
  const Case cases[] = {
      {"a garbled header", test::garble_header},
      {"a truncated file", test::truncate_half},
      {"a zeroed page in the sales table", test::zero_sales_page},
  };
  for (const Case& c : cases) {
    test::TempDir tmp;
    std::filesystem::path dir = tmp.path() / "com.tarvo.pdv";
    FixedDirPlatform app(dir);
    {
      // The store is closed before it is damaged: closing the last connection moves the
      // write-ahead log into the main file, so the damage hits the saved rows and no log is left
      // to cover it.
      Db db;
      ASSERT_OK(run_setup(app, db));
      std::string doc = R"({"products":[],"sales":[)";
      // 300 sales of some 75 bytes each give over 20 KB of JSON, so there is real sales data to
      // damage and not just an almost empty schema.
      for (int i = 0; i < 300; ++i) {
        doc += (i ? "," : "") + std::string(R"({"id":"s)") + std::to_string(i) +
               R"(","total":100,"note":"uma venda de balcão com um texto comprido"})";
      }
      doc += "]}";
      ASSERT_OK(db.with([&](Connection& conn) { return write_document(conn, doc, allow_all); }));
    }
    std::filesystem::path file = dir / "pdv-tarvo.db";
    c.damage(file);
    // Taken after the damage, to show at the end that the start neither repaired nor changed a
    // single byte.
    std::string before = read_whole_file(file).value();
    Db db;
    // Damage is not a failed start: the Status is good, the Db has no connection, and store_reach
    // tells the reason. A lock or a write-protected folder makes run_setup itself fail.
    ASSERT_OK(run_setup(app, db)) << c.what << ": no message box, no exit";
    EXPECT_FALSE(db.has_connection()) << c.what;
    Result<int64_t> r = db.with([](Connection& conn) { return conn.query_int64("SELECT 1"); });
    ASSERT_FALSE(r.ok()) << c.what;
    EXPECT_EQ("O arquivo do banco de dados está danificado (" + file.string() +
                  "); os detalhes estão no registro de erros.",
              r.error().text())
        << c.what << ": one sentence, not SQLite's findings";
    EXPECT_EQ(StoreReach::kDamaged, store_reach(db)) << c.what;
    std::string log = error_log_text(dir);
    EXPECT_NE(std::string::npos,
              log.find("\tbanco\tBanco danificado ao iniciar (" + file.string() + "): "))
        << c.what << ": " << log;
    EXPECT_EQ(before, read_whole_file(file).value()) << c.what << ": nothing is written into it";
  }
}

// A data folder the program may not write to holds a sound store out of
// reach: it is named with what to do, never taken for damage (which would
// offer to start from zero).
TEST(SetupFault, AFolderThatCannotBeWrittenIsNamedNotDamaged) {
  test::TempDir tmp;
  std::filesystem::path dir = tmp.path() / "com.tarvo.pdv";
  FixedDirPlatform app(dir);
  std::string doc = R"({"settings":{},"sales":[)";
  for (int i = 1; i <= 5; ++i)
    doc += std::string(i > 1 ? "," : "") + R"({"id":"s)" + std::to_string(i) + R"(","total":100})";
  doc += "]}";
  {
    Db db;
    ASSERT_OK(run_setup(app, db));
    ASSERT_OK(db.with([&](Connection& conn) { return write_document(conn, doc, allow_all); }));
  }
  // Protection comes only after the store is made and closed, as the first start needs to write.
  // Where it cannot be had, the test is skipped, not failed.
  if (!write_protect(dir, true)) GTEST_SKIP() << "this file system cannot write-protect a folder";
  Db db;
  Status s = run_setup(app, db);
  // Lifted before the first assertion, which may leave the test early: a protected folder could
  // not be emptied afterwards, and the last start below has to write to it.
  write_protect(dir, false);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(0u,
            s.error().text().find("A pasta de dados " + dir.string() + " não permite gravação ("))
      << s.error().text();
  // The text is checked in two pieces because the reason between the parentheses may differ
  // between an immutable folder and one closed by its mode.
  EXPECT_NE(
      std::string::npos,
      s.error().text().find("). Libere a gravação (ou peça isso a quem cuida do computador) e abra "
                            "o PDV novamente."))
      << s.error().text();
  EXPECT_FALSE(s.error().is_denied()) << "no other program to close";
  EXPECT_EQ(StoreReach::kUnreachable, store_reach(db));
  // A fresh Db on the same folder: all five sales must still be there, so the refused start
  // neither lost nor replaced the store.
  Db again;
  ASSERT_OK(run_setup(app, again));
  Result<int64_t> sales =
      again.with([](Connection& c) { return c.query_int64("SELECT COUNT(*) FROM sales"); });
  ASSERT_OK(sales);
  EXPECT_EQ(5, sales.value());
}

// The oldest store, with a null among its sales, starts; the note on what
// stayed out is in the error log.
TEST(Setup, AFirstGenerationStoreWithANullElementStarts) {
  test::TempDir tmp;
  std::filesystem::path dir = tmp.path() / "com.tarvo.pdv";
  std::filesystem::create_directories(dir);
  {
    // The old layout is written by hand: one row of "kv" holds the whole document. The null is the
    // third sale, index 2, which is why the log is expected to say 'sales'[2]. The scope closes
    // this connection before set-up opens the file.
    std::unique_ptr<Connection> old = Connection::open(dir / "pdv-tarvo.db", 1000).value();
    ASSERT_OK(
        old->exec("CREATE TABLE kv (key TEXT PRIMARY KEY, value TEXT);"
                  "INSERT INTO kv VALUES ('main', '{\"settings\":{},\"sales\":[{\"id\":\"s1\"},"
                  "{\"id\":\"s2\"},null],\"clients\":{}}')"));
  }
  FixedDirPlatform app(dir);
  // The second start meets a store already converted. It must find the same two sales and not
  // convert again, which would leave a second copy in "backups".
  for (int start = 1; start <= 2; ++start) {
    Db db;
    ASSERT_OK(run_setup(app, db)) << "start " << start;
    Result<int64_t> sales =
        db.with([](Connection& c) { return c.query_int64("SELECT COUNT(*) FROM sales"); });
    ASSERT_OK(sales);
    EXPECT_EQ(2, sales.value());
  }
  std::string log = error_log_text(dir);
  EXPECT_NE(std::string::npos,
            log.find("\tmigracao\tDados da versão antiga: 1 item que não é um registro "
                     "ficou fora das tabelas ('sales'[2])"))
      << log;
  int copies = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir / "backups")) {
    // starts_with gives a bool, which adds 1 for a matching name and 0 otherwise.
    copies += e.path().filename().string().starts_with("pre-sqlite-migration-");
  }
  EXPECT_EQ(1, copies);
}

TEST(Setup, StartupErrorShowsTheBoxThenAsksToExitWithOne) {
  struct Recording : HeadlessPlatform {
    std::string title, text;
    // Starts at a value the test does not expect, so finding 1 later proves that request_exit was
    // called.
    int exit_code = -1;
    void show_error_box(const std::string& t, const std::string& x) override {
      title = t;
      text = x;
    }
    bool request_exit(int code) override {
      exit_code = code;
      return true;
    }
  } app;
  show_startup_error(app, "falhou", false);
  EXPECT_EQ("PDV Tarvo — erro ao iniciar", app.title);
  // The box must carry the complete start-up text, not just the bare reason handed in.
  EXPECT_EQ(startup_error_text("falhou", false), app.text);
  EXPECT_EQ(1, app.exit_code);
}

// A write-protected database opened only for reading: set-up went on and
// every save failed later with SQLite's read-only text. It is named.
TEST(Setup, RefusesAWriteProtectedDatabase) {
  test::TempDir tmp;
  std::filesystem::path dir = tmp.path() / "com.tarvo.pdv";
  {
    FixedDirPlatform app(dir);
    Db db;
    ASSERT_OK(run_setup(app, db));
  }
  std::filesystem::path file = dir / "pdv-tarvo.db";
  // Only the file is protected and its folder stays writable, so the refusal has to name the file
  // and not the data folder.
  if (!write_protect(file, true)) GTEST_SKIP() << "this file system cannot write-protect a file";
  FixedDirPlatform app(dir);
  Db db;
  Status s = run_setup(app, db);
  // Lifted before the assertions so that an early return does not leave an immutable file behind.
  write_protect(file, false);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(0u, s.error().text().find("O arquivo " + file.string() + " não permite gravação ("))
      << s.error().text();
  EXPECT_FALSE(db.has_connection());
}

// As the program ends, what a lock held and no page got stored is tried
// once more; what still cannot be stored is named in the error log.
TEST(StoreHeldAtExit, StoresWhatALockHeldOrNamesWhatIsLost) {
  test::TempDir tmp;
  std::filesystem::path dir = tmp.path() / "com.tarvo.pdv";
  FixedDirPlatform app(dir);
  Db db;
  ASSERT_OK(run_setup(app, db));
  AuthState auth;
  set_session(auth, SessionUser{"u1", "Dona", "admin"});
  ASSERT_OK(load_db(db, auth));
  // The counter value 7 is a mark that can be looked for in the stored document.
  ASSERT_OK(lock_session(db, auth, {R"({"counters":{"sale":7}})", "{}"}));
  // The store is within reach here, so by the time this returns the counter must be in the
  // document, with nothing still held and nothing logged.
  store_held_at_exit(app, db, auth);
  Result<std::string> stored = db.with([](Connection& c) { return read_document(c); });
  ASSERT_OK(stored);
  EXPECT_NE(std::string::npos, stored.value().find(R"("sale":7)")) << stored.value();
  EXPECT_TRUE(auth.held.empty());
  EXPECT_EQ("", error_log_text(dir));

  // The store is gone: both sets are kept, and the log says so.
  Db gone;
  // The sets are put straight into the held list, and "gone" was never set up, so it has no
  // connection to store them with. Counters 8 and 9 make them two distinct sets.
  for (const char* put : {R"({"counters":{"sale":8}})", R"({"counters":{"sale":9}})"}) {
    auth.held.push_back({SessionUser{"u1", "Dona", "admin"}, put, "{}", false, "", true});
  }
  store_held_at_exit(app, gone, auth);
  // A failed attempt must not drop what it could not store.
  EXPECT_EQ(2u, auth.held.size());
  std::string log = error_log_text(dir);
  // Both sets share one log line that gives their number. The line break at the end of the search
  // pins the reason as the last thing on it.
  EXPECT_NE(std::string::npos,
            log.find(std::string("\tbanco\tAo fechar, 2 conjuntos de alterações de uma tela bloqueada "
                                 "não foram gravados: ") +
                     kDbUnavailable + "\n"))
      << log;
}

}  // namespace pdv
