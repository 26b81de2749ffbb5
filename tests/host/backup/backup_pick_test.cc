// pick_backup_file with a platform whose dialog answers what the test says.
#include "backup/backup_pick.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "backup/backup_fixture.h"
#include "backup/backup_write.h"
#include "backup/restore_first_run.h"
#include "store/sqlite.h"

namespace pdv {
namespace {

using test::BackupFixture;

// The file lies outside the data folder, as one on a pen drive would, and becomes the dialog's
// next answer. A later call replaces that answer.
std::filesystem::path chosen(BackupFixture& f, const std::string& name, const std::string& text) {
  std::filesystem::path p = f.dir.path() / "pendrive" / name;
  BackupFixture::put_file(p, text);
  f.app.pick_answer = std::optional<std::filesystem::path>(p);
  return p;
}

TEST(PickBackupFile, AsksTheDialogForJsonFilesAndReturnsTheTextUnparsedAndWhetherItWasChecked) {
  BackupFixture f;
  f.sign_in("admin");
  // An operator in the store means that the session set above is really needed here.
  f.store(R"({"users":[{"id":"u1","role":"admin"}]})");
  chosen(f, "copia.json", "qualquer texto");
  Result<Json> got = pick_backup_file(f.app, f.db, f.auth);
  ASSERT_OK(got);
  // The text is not JSON and still comes back as it is, so judging the content is left to a later
  // step. Nothing lies beside this file to check it against, hence the false.
  EXPECT_EQ((Json{{"checksum", false}, {"text", "qualquer texto"}}), got.value());
  EXPECT_EQ(std::vector<std::string>{"Escolha o arquivo de backup do Quenvar (.json)|"
                                     "Backup (.json)|*.json"},
            f.app.picks);
  // A dialog closed without a choice is a success with null, not an error.
  f.app.pick_answer = std::optional<std::filesystem::path>();
  Result<Json> cancelled = pick_backup_file(f.app, f.db, f.auth);
  ASSERT_OK(cancelled);
  EXPECT_EQ(Json(nullptr), cancelled.value());
}

// Whether the dialog opened is read from picks. Its answer is left empty, so a call that gets past
// the guard ends as a cancelled choice and still succeeds.
TEST(PickBackupFile, NeedsNoSessionOnlyWhileNoOperatorExists) {
  struct {
    const char* what;
    std::string doc;  // "" = nothing stored
    bool no_connection;
    std::string want;  // "" = the dialog opens
  } cases[] = {
      {"new computer", "", false, ""},
      {"an operator exists", R"({"users":[{"id":"u1","role":"admin"}]})", false,
       "Sessão expirada. Entre novamente."},
      {"no connection: the store cannot be read either", "", true, ""},
  };
  for (const auto& c : cases) {
    BackupFixture f;
    if (!c.doc.empty()) f.store(c.doc);
    // Takes the connection away after anything was stored, so the guard cannot look up whether an
    // operator exists.
    if (c.no_connection) f.db.put(nullptr);
    Result<Json> got = pick_backup_file(f.app, f.db, f.auth);
    if (c.want.empty()) {
      ASSERT_OK(got) << c.what;
      EXPECT_EQ(1u, f.app.picks.size()) << c.what;
    } else {
      ASSERT_FALSE(got.ok()) << c.what;
      EXPECT_EQ(c.want, got.error().text()) << c.what;
      EXPECT_TRUE(f.app.picks.empty()) << c.what;
    }
  }
}

// The limit itself is allowed: the five bytes of "12345" pass with max_bytes 5 and are refused
// with 4. No sign-in is needed because the fixture's store has no operator.
TEST(PickBackupFile, RefusesFilesAboveTheLimitBeforeReadingThem) {
  BackupFixture f;
  chosen(f, "b.json", "12345");
  Result<Json> at_limit = pick_backup_file(f.app, f.db, f.auth, {.max_bytes = 5});
  ASSERT_OK(at_limit);
  EXPECT_EQ(Json("12345"), at_limit.value()["text"]);
  Result<Json> above = pick_backup_file(f.app, f.db, f.auth, {.max_bytes = 4});
  ASSERT_FALSE(above.ok());
  EXPECT_EQ("O arquivo é grande demais para ser um backup do Quenvar.", above.error().text());

  // The default limit is the longest text the page can hold: one byte
  // more is refused from its size alone (the sparse file costs no disk and
  // is never read).
  std::filesystem::path big = chosen(f, "big.json", "");
  std::filesystem::resize_file(big, kMaxBackupFileBytes + 1);
  Result<Json> too_big = pick_backup_file(f.app, f.db, f.auth);
  ASSERT_FALSE(too_big.ok());
  EXPECT_EQ("O arquivo é grande demais para ser um backup do Quenvar.", too_big.error().text());
  // The number is 2^31 - 1.
  EXPECT_EQ(2'147'483'647u, kMaxBackupFileBytes);
}

// A shop of some years writes automatic backups above the 256 MiB the
// picker used to take, and its new computer could not restore any of them.
TEST(PickBackupFile, TheProgramsOwnBackupOfALargeStoreIsPickedAndRestored) {
  // 256 times 1,048,576 bytes.
  constexpr size_t kOldLimit = 268'435'456;
  BackupFixture shop;
  shop.sign_in("admin");
  // Few rows of long notes: past the old limit in seconds.
  std::string doc = R"({"settings":{},"users":[{"id":"u1","name":"Ana","role":"admin"}],"products":[],"sales":[)";
  const std::string note(1 << 20, 'n');
  // Each note is 1,048,576 bytes, so the division gives 256 and the loop writes 258 sales, v0 to
  // v257. The notes alone exceed the old limit by two of them.
  size_t sales = kOldLimit / note.size() + 2;
  for (size_t i = 0; i < sales; ++i) {
    if (i > 0) doc += ',';
    doc += R"({"id":"v)" + std::to_string(i) + R"(","total":)" + std::to_string(100 + i) + R"(,"note":")" + note + "\"}";
  }
  doc += "]}";
  shop.store(doc);
  // Swapping with an empty string gives the memory back, which clear() need not do. More than 256
  // MiB would otherwise stay in use while the export builds its own text.
  std::string().swap(doc);
  Result<Json> written = export_backup(shop.app, shop.db, shop.auth, {});
  ASSERT_OK(written);
  std::filesystem::path file = written.value().get<std::string>();
  ASSERT_GT(std::filesystem::file_size(file), kOldLimit);

  // A second fixture has its own empty store and no session, the state of a first run. The first
  // one must stay alive, because its folder holds the file being picked.
  BackupFixture new_computer;
  new_computer.app.pick_answer = std::optional<std::filesystem::path>(file);
  Result<Json> picked = pick_backup_file(new_computer.app, new_computer.db, new_computer.auth);
  ASSERT_OK(picked);
  EXPECT_EQ(Json(true), picked.value()["checksum"]) << "its sidecar vouches for it";
  // get_ref hands over the text inside the JSON value without copying it, which matters at this
  // size.
  ASSERT_OK(restore_first_run(new_computer.db, picked.value()["text"].get_ref<const std::string&>()));
  Result<int64_t> count = new_computer.db.with([](Connection& c) {
    return c.query_int64("SELECT COUNT(*) FROM sales");
  });
  ASSERT_OK(count);
  EXPECT_EQ(static_cast<int64_t>(sales), count.value());
  // The last sale is v257 with a total of 100 + 257 = 357. Reading its value shows that the end of
  // the long text arrived whole, which the count alone would not.
  Result<int64_t> last_total = new_computer.db.with([&](Connection& c) {
    return c.query_int64("SELECT json_extract(data, '$.total') FROM sales WHERE id = 'v" +
                         std::to_string(sales - 1) + "'");
  });
  ASSERT_OK(last_total);
  EXPECT_EQ(static_cast<int64_t>(100 + sales - 1), last_total.value());
}

// The cases share one fixture and run in turn; each arrange sets a new answer, so nothing carries
// over from the case before. Failures in reading the file get a common beginning followed by the
// cause, where 2 and 21 are the Linux codes ENOENT and EISDIR. The byte E9 is an accented letter
// in Latin-1 but incomplete as UTF-8. An error from the dialog itself is passed on without that
// beginning, since no file was reached.
TEST(PickBackupFile, UnreadableChoicesSayWhy) {
  BackupFixture f;
  struct {
    const char* what;
    std::function<void()> arrange;
    std::string want;
  } cases[] = {
      {"missing", [&] { f.app.pick_answer = std::optional(f.dir.path() / "nada.json"); },
       "Não foi possível ler o arquivo: arquivo ou pasta não encontrado (erro do sistema 2)"},
      {"a folder", [&] { f.app.pick_answer = std::optional(f.dir.path()); },
       "Não foi possível ler o arquivo: é uma pasta, não um arquivo (erro do sistema 21)"},
      {"not UTF-8", [&] { chosen(f, "latin1.json", "caf\xe9"); },
       std::string("Não foi possível ler o arquivo: ") + kNotUtf8Text},
      {"no window",
       [&] { f.app.pick_answer = Error::Internal("Operação indisponível sem janela."); },
       "Operação indisponível sem janela."},
  };
  for (const auto& c : cases) {
    c.arrange();
    Result<Json> got = pick_backup_file(f.app, f.db, f.auth);
    ASSERT_FALSE(got.ok()) << c.what;
    EXPECT_EQ(c.want, got.error().text()) << c.what;
  }
}

}  // namespace
}  // namespace pdv
