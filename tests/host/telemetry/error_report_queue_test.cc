// The report queue: cleaning, scrubbing, fingerprints and the queue file.
#include "telemetry/error_report_queue.h"

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "telemetry/error_log.h"
#include "testutil.h"
#include "util/files.h"

namespace pdv {
namespace {

// Unwanted characters are dropped, not replaced, and an accented letter is not a letter here:
// "çãoXY" keeps only "oXY". What remains is cut to 20 characters, so the alphabet ends at "t".
TEST(CleanReportKind, KeepsAsciiLettersDigitsAndTwoMarks) {
  struct {
    const char* kind;
    const char* want;
  } cases[] = {
      {"Js Error!", "JsError"},    {" !?. ", ""},
      {"host-panic", "host-panic"}, {"a_b-c9", "a_b-c9"},
      {"çãoXY", "oXY"},             {"abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrst"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.want, clean_report_kind(c.kind)) << c.kind;
}

// A run needs eight digits to become <num>: 123-45-67 has seven and stays, 12345678 goes. A single
// hyphen, space or closing bracket between digits continues the run, while a colon, or a bracket
// followed by a space, ends it. So "2024-01-15 10" is one run of ten digits, and ":30:00" is left
// over.
TEST(ScrubReportMessage, RemovesPersonalData) {
  struct {
    const char* message;
    const char* want;
  } cases[] = {
      {"falha para joao.silva+x@exemplo.com.br ao enviar", "falha para <email> ao enviar"},
      {"@inicio fica", "@inicio fica"},
      {"antes @ depois", "antes <email> depois"},
      {"em 2024-01-15 10:30:00 caiu", "em <num>:30:00 caiu"},
      {"fone (11) 98765-4321", "fone (11) <num>"},
      {"fone (11)98765-4321", "fone (<num>"},
      {"lote 123-45-67 ok", "lote 123-45-67 ok"},
      {"cpf 12345678", "cpf <num>"},
      {"curto 1234567.", "curto 1234567."},
      {"C:\\Users\\Maria Souza\\AppData\\x.db", "C:\\Users\\<u>\\AppData\\x.db"},
      {"c:\\USERS\\joao/doc e d:\\users\\", "c:\\USERS\\<u>/doc e d:\\users\\<u>"},
      {"linha\nnova\ttab\x7f", "linha nova tab "},
      {"ação ç@ü.com fim", "ação <email> fim"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.want, scrub_report_message(c.message)) << c.message;
  // The message is cut to 600 characters.
  EXPECT_EQ(std::string(600, 'x'), scrub_report_message(std::string(700, 'x')));
  EXPECT_EQ("\xEF\xBF\xBD", scrub_report_message("\xFF"));
}

// The folders under /home, /media and /run/media hide the next name even when it is not in the
// list, as "joao" shows. A listed user name is replaced elsewhere only as a whole path component:
// "/mnt/ana/" changes, but "banana", "anais" and the word "ana" in a sentence stay.
TEST(ScrubReportMessage, KeepsTheUserOutOfLinuxPaths) {
  PersonalPaths ana;
  // A data folder is replaced as a whole by <dados>, which also hides the shop folder "ana-pdv"
  // that the user name alone would not match.
  ana.data_dirs = {U"/srv/lojas/ana-pdv/com.tarvo.pdv"};
  ana.user_names = {U"ana"};
  struct {
    const char* message;
    const char* want;
  } cases[] = {
      {"/home/ana/.local/share/x.db falhou", "/home/<u>/.local/share/x.db falhou"},
      {"abrir /media/ana/PENDRIVE/PDV-Tarvo-backup", "abrir /media/<u>/PENDRIVE/PDV-Tarvo-backup"},
      {"'/run/media/joao/HD'", "'/run/media/<u>/HD'"},
      {"termina em /home/", "termina em /home/<u>"},
      {"/srv/lojas/ana-pdv/com.tarvo.pdv/logs/erros.log: sem espaço", "<dados>/logs/erros.log: sem espaço"},
      {"file:///mnt/ana/pdv.db", "file:///mnt/<u>/pdv.db"},
      {"C:\\dados\\ana\\x", "C:\\dados\\<u>\\x"},
      {"ana abriu o caixa", "ana abriu o caixa"},
      {"/srv/banana/anais/x", "/srv/banana/anais/x"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.want, scrub_report_message(c.message, ana)) << c.message;
}

// Stack frames look like mail addresses, as both have a name before an @. A frame is told by what
// follows the @: an address with a scheme, "[native code]" or the end of the line. Losing these
// names would make a report useless for finding the failing function.
TEST(ScrubReportMessage, KeepsTheFunctionNamesOfStackFrames) {
  struct {
    const char* message;
    const char* want;
  } cases[] = {
      {"renderDash@pdv://app/app.js:120:15", "renderDash@pdv://app/app.js:120:15"},
      {"x is null\nfecharCaixa@pdv://app/app.js:12:3\nglobal code@pdv://app/app.js:1:1",
       "x is null fecharCaixa@pdv://app/app.js:12:3 global code@pdv://app/app.js:1:1"},
      {"forEach@[native code]", "forEach@[native code]"},
      // Code without an address: the name and the line's end; a frame
      // without a name is a lone "@".
      {"x\nconferirGaveta@\n@\nfecharCaixa@", "x conferirGaveta@ <email> fecharCaixa@"},
      {"abrir@file:///home/ana/app.js:3:9", "abrir@file:///home/<u>/app.js:3:9"},
      {"escreva para ana@loja.com.br: falhou", "escreva para <email>: falhou"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.want, scrub_report_message(c.message)) << c.message;
}

TEST(ReportFingerprint, FoldsDigitsAndCaseButNotKinds) {
  // A fixed value catches a change of the hash or the folding, which the comparisons below could
  // miss because both of their sides would change together.
  EXPECT_EQ("f86d56e0fd8d86e7", report_fingerprint("JsError", "item 12 falhou"));
  // "12" and "7" give the same result, so a run of digits counts as one whatever its length.
  EXPECT_EQ(report_fingerprint("JsError", "item 12 falhou"),
            report_fingerprint("JsError", "ITEM 7 Falhou"));
  EXPECT_NE(report_fingerprint("JsError", "item 12 falhou"),
            report_fingerprint("Other", "item 12 falhou"));
  EXPECT_EQ("af63f14c8602103b", report_fingerprint("", ""));
  // Only the first 160 bytes of the folded text count.
  std::string head(160, 'a');
  EXPECT_EQ(report_fingerprint("k", head + "x"), report_fingerprint("k", head + "y"));
  // With 159 letters in front, "x" and "y" stand at byte 160, the last one that counts. This also
  // shows that the kind takes up none of the 160 bytes.
  EXPECT_NE(report_fingerprint("k", head.substr(1) + "x"), report_fingerprint("k", head.substr(1) + "y"));
}

std::chrono::system_clock::time_point fixed_clock() {
  return std::chrono::system_clock::time_point(std::chrono::milliseconds(1765000000123));
}

// Holds the log's clock at one moment for as long as the fixture lives, so the queued lines can be
// compared as exact text.
struct QueueFixture {
  test::TempDir dir;
  QueueFixture() { set_error_log_clock(fixed_clock); }
  ~QueueFixture() { set_error_log_clock(nullptr); }
  std::string queue() {
    Result<std::string> t = read_whole_file(error_queue_path(dir.path()));
    // A marker instead of an empty string keeps a missing file apart from an empty one.
    return t.ok() ? t.value() : std::string("(none)");
  }
};

TEST(QueueErrorReport, AppendsOneCleanLinePerReport) {
  QueueFixture f;
  queue_error_report(f.dir.path(), "Js Error!", "item 12 falhou para ana@x.com");
  queue_error_report(f.dir.path(), "k", "\"aspas\" e ção");
  // The fingerprint is taken from the cleaned kind and the scrubbed message, not from what the
  // caller passed. Otherwise the same failure would get another fingerprint for each mail address
  // in it.
  EXPECT_EQ(
      "{\"at\":1765000000123,\"fp\":\"" + report_fingerprint("JsError", "item 12 falhou para <email>") +
          "\",\"kind\":\"JsError\",\"msg\":\"item 12 falhou para <email>\"}\n"
          "{\"at\":1765000000123,\"fp\":\"" + report_fingerprint("k", "\"aspas\" e ção") +
          "\",\"kind\":\"k\",\"msg\":\"\\\"aspas\\\" e ção\"}\n",
      f.queue());
}

TEST(QueueErrorReport, NothingWhileSwitchedOffOrFull) {
  QueueFixture off;
  // The switch is a file in the data folder; with it in place the queue file is not even created.
  ASSERT_OK(write_whole_file(telemetry_off_path(off.dir.path()), "1"));
  queue_error_report(off.dir.path(), "k", "m");
  EXPECT_EQ("(none)", off.queue());

  QueueFixture full;
  ASSERT_OK(make_private_dirs(full.dir.path() / "logs"));
  // The size is compared before the line is added: a file exactly at the cap takes one more report
  // and ends above it, and the next report is dropped.
  std::string at_cap(kErrorQueueMaxBytes, 'x');
  ASSERT_OK(write_whole_file(error_queue_path(full.dir.path()), at_cap));
  queue_error_report(full.dir.path(), "k", "m");  // exactly at the cap: still kept
  std::string after = full.queue();
  EXPECT_GT(after.size(), at_cap.size());
  queue_error_report(full.dir.path(), "k", "dropped");
  EXPECT_EQ(after, full.queue());
}

}  // namespace
}  // namespace pdv
