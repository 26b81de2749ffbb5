/*
 * Checks how version text is parsed and ordered, and what an update check answers for a given
 * feed. The check cases sign in, place a manifest or a configuration file, call update_check with
 * the fixture's request and compare the JSON answer or the exact error text. The feed is a map in
 * memory until the last case, which swaps in a real HTTP client and a stub server. The feed's list
 * of asked addresses shows when a check ended before any request was made.
 */
#include "update/update_commands.h"

#include <gtest/gtest.h>

#include <string>

#include "http_stub.h"
#include "update/update_fixture.h"

namespace pdv::test {
namespace {

TEST(ParseSemver, ComparesEveryField) {
  // "alpha-1" is one prerelease field, as a hyphen does not split it, and "001" passes because
  // build metadata may have leading zeros.
  for (const char* v : {"0.2.13", "1.0.0-rc.1", "1.0.0+build.7", "1.0.0-alpha-1+001", "10.20.30"}) {
    EXPECT_TRUE(parse_semver(v)) << v;
  }
  // "1.2.3-01" fails because a numeric prerelease field may not start with zero; "1.2.3-",
  // "1.2.3+" and "1.2.3-a..b" each contain an empty field.
  for (const char* v : {"", "0.2", "v0.2.13", "01.2.3", "1.2.3-", "1.2.3-01", "1.2.3+", "1.2.3.4",
                        "a.b.c", "1.2.3-a..b"}) {
    EXPECT_FALSE(parse_semver(v)) << v;
  }
  // Equality looks at build metadata although the order ignores it: these two are unequal, yet
  // 1.0.0+b is not newer than 1.0.0+a in the cases below.
  EXPECT_FALSE(*parse_semver("1.0.0+a") == *parse_semver("1.0.0+b"));
  EXPECT_FALSE(*parse_semver("1.0.0-rc.1") == *parse_semver("1.0.0"));
}

TEST(VersionIsNewer, FollowsSemanticVersionOrder) {
  // Numeric fields compare as numbers, so 0.2.13 beats 0.2.9 and rc.10 beats rc.9, which a text
  // comparison would reverse. A release beats its own prereleases, a longer prerelease beats its
  // prefix, and letters beat digits. Text that does not parse, on either side, gives false.
  struct {
    const char* offered;
    const char* running;
    bool newer;
  } cases[] = {
      {"0.2.14", "0.2.13", true},       {"0.2.13", "0.2.13", false},
      {"0.2.9", "0.2.13", false},       {"0.2.13", "0.2.9", true},
      {"1.0.0", "0.99.99", true},       {"1.0.0-rc.1", "1.0.0", false},
      {"1.0.0", "1.0.0-rc.1", true},    {"1.0.0-rc.10", "1.0.0-rc.9", true},
      {"1.0.0-rc.1", "1.0.0-beta", true}, {"1.0.0-alpha.1", "1.0.0-alpha", true},
      {"1.0.0-alpha", "1.0.0-1", true}, {"1.0.0+b", "1.0.0+a", false},
      {"lixo", "0.2.13", false},        {"0.3.0", "lixo", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.newer, version_is_newer(c.offered, c.running)) << c.offered << " vs " << c.running;
  }
}

TEST(UpdateCheck, OffersOnlyANewerVersion) {
  // The running version is 0.2.13 in each row. 0.3.0-beta.1 is offered because its numbers are
  // already higher, while 0.2.13-rc.1 comes before 0.2.13 and 0.2.13+rebuild ranks equal to it.
  struct {
    const char* offered;
    bool available;
  } cases[] = {{"0.2.13", false},        {"0.2.14", true},        {"0.3.0-beta.1", true},
               {"0.10.0", true},         {"1.0.0", true},         {"0.2.12", false},
               {"0.2.9", false},         {"0.2.13+rebuild", false}, {"0.2.13-rc.1", false},
               {"0.1.99", false}};
  for (const auto& c : cases) {
    UpdateFixture f;
    f.sign_in("operador");
    // The signature "x" is not a real one: the check has to succeed without judging it, which is
    // left to the install.
    f.feed.files[kFeedUrl] = manifest(c.offered, "Linha 1\nLinha 2", kPackageUrl, "x");
    Result<Json> r = update_check(f.app, f.auth, f.check_request());
    ASSERT_OK(r) << c.offered;
    const Json& a = r.value();
    EXPECT_EQ(c.available, a["available"].get<bool>()) << c.offered;
    EXPECT_EQ("0.2.13", a["current"]) << c.offered;
    // Without a newer version both fields are null, even though the manifest carried a version and
    // notes.
    EXPECT_EQ(c.available ? Json(c.offered) : Json(nullptr), a["version"]) << c.offered;
    EXPECT_EQ(c.available ? Json("Linha 1\nLinha 2") : Json(nullptr), a["notes"]) << c.offered;
    EXPECT_EQ(kFeedUrl, a["endpoint"]) << c.offered;
    EXPECT_EQ(true, a["hasEndpoint"]) << c.offered;
  }
}

TEST(UpdateCheck, NoNotesIsNull) {
  UpdateFixture f;
  f.sign_in("operador");
  // The manifest helper leaves the notes key out when the text is empty, so this covers a missing
  // field.
  f.feed.files[kFeedUrl] = manifest("0.3.0", "", kPackageUrl, "x");
  Result<Json> r = update_check(f.app, f.auth, f.check_request());
  ASSERT_OK(r);
  EXPECT_EQ(Json::parse(R"({"available":true,"current":"0.2.13","version":"0.3.0","notes":null,)"
                        R"("endpoint":"https://atualiza.example/latest.json","hasEndpoint":true})"),
            r.value());
}

TEST(UpdateCheck, WithoutAnEndpointIsNotAFailure) {
  UpdateFixture f;
  f.sign_in("operador");
  UpdateCheckRequest req = f.check_request();
  req.feed.builtin.reset();
  Result<Json> r = update_check(f.app, f.auth, req);
  ASSERT_OK(r);
  EXPECT_EQ(Json::parse(R"({"available":false,"current":"0.2.13","version":null,"notes":null,)"
                        R"("endpoint":null,"hasEndpoint":false})"),
            r.value());
  EXPECT_TRUE(f.feed.asked.empty());
}

TEST(UpdateCheck, FailureTexts) {
  UpdateFixture f;
  UpdateCheckRequest req = f.check_request();
  // The session is judged first: the feed holds no manifest yet, so a check that got further would
  // report a 404.
  EXPECT_EQ("Sessão expirada. Entre novamente.", update_check(f.app, f.auth, req).error().text());
  f.sign_in("operador");

  UpdateCheckRequest no_key = req;
  no_key.feed.public_key = "";
  EXPECT_EQ("A chave pública de atualização deste aplicativo ainda não foi configurada.",
            update_check(f.app, f.auth, no_key).error().text());
  no_key.feed.public_key = "bm90IGEga2V5";  // base64 of "not a key"
  EXPECT_EQ("A chave pública de atualização deste aplicativo ainda não foi configurada.",
            update_check(f.app, f.auth, no_key).error().text());

  UpdateCheckRequest from_file = req;
  from_file.feed.builtin.reset();
  f.put_file(f.data() / kUpdateConfigName, R"({"endpoint":"nada de endereço"})");
  EXPECT_EQ("Endereço de atualizações inválido.",
            update_check(f.app, f.auth, from_file).error().text());

  // A plain-http feed on another computer, however its address was given.
  f.put_file(f.data() / kUpdateConfigName, R"({"endpoint":"http://feed.example/latest.json"})");
  EXPECT_EQ(kInsecureFeedText, update_check(f.app, f.auth, from_file).error().text());
  UpdateCheckRequest built_in_http = req;
  // The host merely begins with "localhost"; a prefix comparison would let this remote address
  // through over plain http.
  built_in_http.feed.builtin = "http://localhost.example.com/latest.json";
  EXPECT_EQ(kInsecureFeedText, update_check(f.app, f.auth, built_in_http).error().text());
  EXPECT_TRUE(f.feed.asked.empty());

  // A null body leaves the feed without a manifest, which it answers with 404.
  struct { const char* body; const char* text; } bad[] = {
      {nullptr, "Não foi possível consultar atualizações: o servidor de atualizações respondeu 404"},
      {"{", "Não foi possível consultar atualizações: o manifesto de versões não é um JSON válido"},
      {R"({"version":"dois"})", "Não foi possível consultar atualizações: versão inválida no manifesto: dois"},
  };
  for (const auto& c : bad) {
    f.feed.files.clear();
    if (c.body) f.feed.files[kFeedUrl] = c.body;
    EXPECT_EQ(c.text, update_check(f.app, f.auth, req).error().text());
  }
}

TEST(UpdateCheck, ReadsTheFeedOverHttp) {
  UpdateFixture f;
  f.sign_in("operador");
  UpdateCheckRequest req = f.check_request();
  req.fetch = [](const std::string& url) { return http_get(url, 5000); };
  HttpStub stub(503);
  req.feed.builtin = stub.base_url() + "/latest.json";
  EXPECT_EQ("Não foi possível consultar atualizações: o servidor de atualizações respondeu 503",
            update_check(f.app, f.auth, req).error().text());
  // One path in the list means that the 503 was reported without a second try.
  EXPECT_EQ(std::vector<std::string>{"/latest.json"}, stub.paths());

  // A manifest far beyond what a feed needs is refused for its size.
  stub.serve_file("/latest.json", std::string(2 * 1024 * 1024, ' '));
  // The body is 2 MB of spaces, eight times the limit. It is not valid JSON either, so this text
  // shows that the size is judged before parsing.
  EXPECT_EQ("Não foi possível consultar atualizações: o manifesto de versões é grande demais "
            "(mais de 256 KB)",
            update_check(f.app, f.auth, req).error().text());
}

}  // namespace
}  // namespace pdv::test
