// Grouping a batch, and the flush against a fake and a loopback service.
#include "health/error_report_flush.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "backup/backup_fixture.h"
#include "health/error_report_commands.h"
#include "health/install_identity.h"
#include "http_stub.h"
#include "loopback.h"
#include "telemetry/error_log.h"
#include "telemetry/error_report_queue.h"
#include "testutil.h"
#include "util/files.h"

namespace pdv {
namespace {

// Canonical text puts the keys in one fixed order, so a batch built from these lines can be
// compared byte for byte with the queue file. The newline belongs to the line: the queue holds one
// report per line.
std::string line(const std::string& fp, int64_t at, const std::string& msg = "m") {
  return canonical_text(Json{{"at", at}, {"fp", fp}, {"kind", "k"}, {"msg", msg}}) + "\n";
}

TEST(GroupErrorBatch, CountsRepeatsInFirstSeenOrder) {
  // Three lines give no group: text that is not JSON, an array, and an object whose fp is a
  // number. The line ending in \r\n and the last one, with no line end at all, still count.
  std::string batch = line("b", 50, "primeira") + line("a", 10) + "não é json\n[1]\n{\"fp\":7}\n" +
                      line("b", 90, "outra") + "{\"fp\":\"c\",\"at\":18446744073709551615}\r\n" +
                      line("b", 20) + "{\"fp\":\"d\",\"at\":-5,\"kind\":3}";
  std::vector<ReportGroup> g = group_error_batch(batch);
  ASSERT_EQ(4u, g.size());
  EXPECT_EQ("b", g[0].fp);
  EXPECT_EQ(3, g[0].count);
  // The b lines carry 50, 90 and 20. The first time stays that of the line seen first, although 20
  // is smaller, and the last time is the largest, 90, although 20 comes after it.
  EXPECT_EQ(50, g[0].first);
  EXPECT_EQ(90, g[0].last);
  // The text comes from the line that opened the group; "outra" from the second b line is dropped.
  EXPECT_EQ(Json("primeira"), g[0].msg);
  EXPECT_EQ("a", g[1].fp);
  EXPECT_EQ(0, g[2].first) << "an \"at\" above the signed range counts as 0";
  EXPECT_EQ(Json(""), g[2].kind);
  EXPECT_EQ(-5, g[3].first);
  EXPECT_EQ(Json(3), g[3].kind) << "copied as it stands";
}

// A data folder, a machine id file and a fake sender for one flush test. The sender reads answer
// at the time of the call, so a test may change it between two flushes, and it keeps each call in
// sent. It holds a pointer to the fixture, which therefore must outlive the requests it hands out.
struct FlushFixture {
  test::TempDir dir;
  test::FakePlatform app{dir.path() / "data"};
  std::filesystem::path machine_id = dir.path() / "machine-id";
  std::vector<std::string> sent;
  HttpAnswer answer{true, 200};

  FlushFixture() {
    std::filesystem::create_directories(data() / "logs");
    // EXPECT and not ASSERT: a fatal gtest assertion returns from the function, which a
    // constructor does not allow.
    EXPECT_TRUE(write_whole_file(machine_id, "0123456789abcdef0123456789abcdef\n").ok());
  }
  std::filesystem::path data() const { return dir.path() / "data"; }
  FlushRequest request(const std::string& base = "https://reports.invalid/functions/v1") {
    return {"0.2.13", base, machine_id, [this](const std::string& url, const std::string& json) {
              // URL and body share one string; the tests split it at the first space, which works
              // because the URL has none.
              sent.push_back(url + " " + json);
              return answer;
            }};
  }
  void queue(const std::string& text) { append_to_error_queue(data(), text); }
  std::string file(const std::filesystem::path& p) {
    Result<std::string> t = read_whole_file(p);
    return t.ok() ? t.value() : "(none)";
  }
};

TEST(ErrorReportFlush, SendsAtMost25GroupsAndEmptiesTheQueue) {
  FlushFixture f;
  std::string batch;
  // Thirty different fp values, fp0 to fp29, five above what one flush sends. The queue file is
  // gone afterwards, so the groups past the 25th are dropped and not kept for a later flush.
  for (int i = 0; i < 30; ++i) batch += line("fp" + std::to_string(i), 100 + i);
  // A second fp0 line, after all the others, must join the first group: count 2, first 100, last
  // 500, and no 31st group.
  batch += line("fp0", 500);
  f.queue(batch);
  Result<Json> r = error_report_flush(f.app, f.request());
  ASSERT_OK(r);
  EXPECT_EQ(Json(25), r.value());
  ASSERT_EQ(1u, f.sent.size());
  std::string url = f.sent[0].substr(0, f.sent[0].find(' '));
  EXPECT_EQ("https://reports.invalid/functions/v1/report-error", url);
  Json payload = parse_json(f.sent[0].substr(url.size() + 1)).value();
  EXPECT_EQ("0.2.13", payload["app"]);
  EXPECT_EQ("linux", payload["os"]);
  EXPECT_EQ(installation_id(f.data()).value(), payload["install"]);
  EXPECT_EQ(32u, payload["hw"].get<std::string>().size());
  EXPECT_EQ(std::string::npos, f.sent[0].find("0123456789abcdef0123")) << "the machine id is hashed";
  ASSERT_EQ(25u, payload["items"].size());
  EXPECT_EQ((Json{{"count", 2}, {"first", 100}, {"fp", "fp0"}, {"kind", "k"}, {"last", 500}, {"msg", "m"}}),
            payload["items"][0]);
  EXPECT_EQ("(none)", f.file(error_queue_path(f.data())));
  EXPECT_EQ("(none)", f.file(error_sending_path(f.data())));
  // Nothing left: the next flush sends nothing.
  EXPECT_EQ(Json(0), error_report_flush(f.app, f.request()).value());
  EXPECT_EQ(1u, f.sent.size());
}

TEST(ErrorReportFlush, AFailedSendPutsEveryLineBack) {
  // No answer at all and an answer with a refusing status are two kinds of failure with their own
  // error texts; the second text carries the status.
  struct {
    HttpAnswer answer;
    const char* want;
  } cases[] = {{{false, 0}, "sem conexão"}, {{true, 503}, "servidor recusou (503)"}};
  for (const auto& c : cases) {
    FlushFixture f;
    f.answer = c.answer;
    // The damaged line belongs to no group, yet it must come back too: the queue is compared with
    // the whole batch, byte for byte.
    std::string batch = line("a", 1) + "linha estragada\n";
    f.queue(batch);
    Result<Json> r = error_report_flush(f.app, f.request());
    ASSERT_FALSE(r.ok()) << c.want;
    EXPECT_EQ(c.want, r.error().text());
    EXPECT_EQ(batch, f.file(error_queue_path(f.data()))) << c.want;
    EXPECT_EQ("(none)", f.file(error_sending_path(f.data())));
    // The retry succeeds with 204, so acceptance is not tied to 200, and it counts 1 because the
    // damaged line is not a report.
    f.answer = {true, 204};
    EXPECT_EQ(Json(1), error_report_flush(f.app, f.request()).value());
  }
}

TEST(ErrorReportFlush, ALeftoverBatchGoesFirstIntoTheQueue) {
  FlushFixture f;
  // A file at the sending path stands for the batch of a flush that did not finish. Its lines are
  // put behind those already queued, so "new" is item 0 and "old" is item 1 of the same payload.
  ASSERT_OK(write_whole_file(error_sending_path(f.data()), line("old", 1)));
  f.queue(line("new", 2));
  EXPECT_EQ(Json(2), error_report_flush(f.app, f.request()).value());
  Json payload = parse_json(f.sent[0].substr(f.sent[0].find(' ') + 1)).value();
  EXPECT_EQ("new", payload["items"][0]["fp"]);
  EXPECT_EQ("old", payload["items"][1]["fp"]);
}

TEST(ErrorReportFlush, ChecksBeforeSending) {
  FlushFixture f;
  f.queue(line("a", 1));
  EXPECT_EQ("servidor não configurado", error_report_flush(f.app, f.request("")).error().text());
  FlushRequest no_machine = f.request();
  no_machine.machine_id_file = f.dir.path() / "missing";
  EXPECT_EQ("computador não identificado", error_report_flush(f.app, no_machine).error().text());
  // With the marker file present the flush is no error: it answers 0 and leaves the queue alone.
  // The checks below cover all three calls, since none of them may send or use up the line.
  ASSERT_OK(write_whole_file(telemetry_off_path(f.data()), "1"));
  EXPECT_EQ(Json(0), error_report_flush(f.app, f.request()).value());
  EXPECT_TRUE(f.sent.empty());
  EXPECT_EQ(line("a", 1), f.file(error_queue_path(f.data())));
}

TEST(ErrorReportSwitch, OffWritesTheMarkerAndEmptiesTheQueue) {
  FlushFixture f;
  AuthState auth;
  EXPECT_EQ("Sessão expirada. Entre novamente.", error_report_set(f.app, auth, false).error().text());
  auth.session = SessionUser{"u", "Dona", "admin"};
  f.queue(line("a", 1));
  EXPECT_EQ(Json(true), error_report_get(f.app).value());
  ASSERT_OK(error_report_set(f.app, auth, false));
  EXPECT_EQ("1", f.file(telemetry_off_path(f.data())));
  EXPECT_EQ("(none)", f.file(error_queue_path(f.data())));
  EXPECT_EQ(Json(false), error_report_get(f.app).value());
  ASSERT_OK(error_report_set(f.app, auth, true));
  // Switching on twice: the second call finds no marker to remove and must still succeed.
  ASSERT_OK(error_report_set(f.app, auth, true));
  EXPECT_EQ(Json(true), error_report_get(f.app).value());
  auth.session = SessionUser{"o", "Op", "operador"};
  EXPECT_FALSE(error_report_set(f.app, auth, false).ok());
}

TEST(InstallationId, StaysTheSameForOneDataFolder) {
  test::TempDir dir;
  std::string first = installation_id(dir.path()).value();
  EXPECT_EQ(32u, first.size());
  EXPECT_EQ(first, installation_id(dir.path()).value());
  test::TempDir other;
  EXPECT_NE(first, installation_id(other.path()).value());
}

// What reaches the report service from a shop whose user is "mariasouza":
// a page error with WebKit's stack frames and a host error naming the data
// folder.
TEST(ErrorReportFlush, ALoopbackServiceGetsFunctionNamesAndNoUserName) {
  test::TempDir dir;
  std::filesystem::path home = dir.path() / "home" / "mariasouza";
  std::filesystem::path data = home / ".local" / "share" / "com.tarvo.pdv";
  std::filesystem::create_directories(data);
  test::ScopedEnv user("USER", "mariasouza");
  test::ScopedEnv login("LOGNAME", "mariasouza");
  test::ScopedEnv home_env("HOME", home.string());
  std::filesystem::path log = error_log_path(data);
  log_error(log, "promise",
            "Error: gaveta travada\nabrirGaveta@pdv://app/app.js:812:11\n"
            "fecharVenda@pdv://app/app.js:640:5\nglobal code@pdv://app/app.js:1:1");
  log_error(log, "host-panic",
            "falha ao gravar " + (data / "backups" / "auto" / "auto-1.json").string() + ": sem espaço");
  // This path lies in the home folder but outside the data folder, so the <dados> replacement does
  // not cover it and the user name must be masked by itself.
  log_error(log, "js", "não abriu " + (home / "Documentos" / "loja.csv").string());

  test::HttpStub service(200);
  test::FakePlatform app{data};
  test::TempDir machine;
  std::filesystem::path machine_id = machine.path() / "machine-id";
  ASSERT_OK(write_whole_file(machine_id, "0123456789abcdef0123456789abcdef\n"));
  FlushRequest request{"0.2.13", service.base_url(), machine_id,
                       [](const std::string& url, const std::string& json) {
                         return http_post_json(url, json, 5000);
                       }};
  Result<Json> sent = error_report_flush(app, request);
  ASSERT_OK(sent);
  EXPECT_EQ(Json(3), sent.value());
  ASSERT_EQ(1u, service.bodies().size());
  std::string body = service.bodies()[0];
  EXPECT_EQ(std::string::npos, body.find("mariasouza")) << body;
  Json items = parse_json(body).value().at("items");
  EXPECT_EQ("Error: gaveta travada abrirGaveta@pdv://app/app.js:812:11 "
            "fecharVenda@pdv://app/app.js:640:5 global code@pdv://app/app.js:1:1",
            items[0].at("msg"));
  EXPECT_EQ("falha ao gravar <dados>/backups/auto/auto-1.json: sem espaço", items[1].at("msg"));
  // Just the user's folder name is replaced; the temporary folder in front of it stays as it is.
  EXPECT_EQ("não abriu " + dir.path().string() + "/home/<u>/Documentos/loja.csv", items[2].at("msg"));
}

// The program's own sender over HTTP on loopback.
TEST(HttpPostJson, AnswersTheStatusOrNoAnswer) {
  test::HttpStub accepted(201);
  HttpAnswer a = http_post_json(accepted.base_url() + "/report-error", "{\"a\":1}", 5000);
  EXPECT_TRUE(a.answered);
  EXPECT_EQ(201, a.status);
  EXPECT_EQ((std::vector<std::string>{"{\"a\":1}"}), accepted.bodies());
  EXPECT_EQ((std::vector<std::string>{"/report-error"}), accepted.paths());
  test::HttpStub refused(500);
  // An error status is still an answer: the sender passes it on and leaves it to the caller to
  // treat it as a refusal.
  EXPECT_EQ(500, http_post_json(refused.base_url(), "{}", 5000).status);
  HttpAnswer none = http_post_json("http://" + test::closed_loopback_address(), "{}", 5000);
  EXPECT_FALSE(none.answered);
}

}  // namespace
}  // namespace pdv
