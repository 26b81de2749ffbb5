/*
 * Covers where the update address comes from, which addresses are accepted and who may read or
 * change them. A built-in address takes the place of the one in the data folder's configuration
 * file and also blocks changes to it. The address rule is applied on saving and on taking an
 * address from the environment, but not on reading the file, so a bad address in the file passes
 * through update_endpoint. Within a test the session and the file carry over from step to step, so
 * the order of sign-ins and writes matters.
 */
#include "update/update_endpoint.h"

#include <gtest/gtest.h>

#include <string>

#include "update/update_fixture.h"

namespace pdv::test {
namespace {

TEST(UpdateEndpointRule, AcceptsSecureAndLocalAddresses) {
  const char* accepted[] = {
      "https://atualiza.example/storage/v1/object/public/atualizacoes/latest.json",
      "  https://a.example/latest.json \t",
      "http://localhost:8123/feed/latest.json",
      "http://127.0.0.1:9/latest.json",
      "http://localhost",
      "http://localhost/latest.json",
  };
  for (const char* url : accepted) EXPECT_TRUE(valid_update_endpoint(url)) << url;
  // The prefix is 18 bytes long, so 482 more reach exactly the longest accepted length; the next
  // test adds one byte and is refused.
  EXPECT_TRUE(valid_update_endpoint("https://a.example/" + std::string(482, 'x')));  // 500 bytes
}

TEST(UpdateEndpointRule, RefusesOtherAddresses) {
  std::string too_long = "https://a.example/" + std::string(483, 'x');  // 501 bytes
  // The scheme has to be in lower case, and a local host name has to end at a colon, a slash or
  // the end of the text, or "localhostx:80" would count as local. White space is also refused
  // beyond ASCII: the no-break space and NEL take two bytes each in UTF-8.
  const std::string refused[] = {
      "",
      "   ",
      "http://atualiza.example/latest.json",
      "HTTPS://a.example/latest.json",
      "ftp://a.example/latest.json",
      too_long,
      "https://a.example/la test.json",
      "https://a.example/la\ttest.json",
      "https://a.example/la\xc2\xa0test.json",  // no-break space
      "https://a.example/\x7f",
      "https://a.example/\xc2\x85x",  // NEL, a C1 control and white space
      "http://localhost.example.com/latest.json",  // a remote host over plain http
      "http://127.0.0.1.nip.example/latest.json",
      "http://localhostx:80/latest.json",
  };
  for (const std::string& url : refused) EXPECT_FALSE(valid_update_endpoint(url)) << url;
}

TEST(UpdateEndpoint, ReadsTheFileOnlyWithoutABuiltInAddress) {
  UpdateFixture f;
  UpdateFeedConfig none;
  // Neither a built-in address nor a file exists yet, which gives an empty result and not an
  // error.
  EXPECT_FALSE(update_endpoint(f.app, none));
  // A null "want" means no address. Broken JSON, a value that is not an object, an endpoint that
  // is not text and a blank one all count as not configured.
  struct { const char* text; const char* want; } cases[] = {
      {R"({"endpoint":"  https://x.example/latest.json "})", "https://x.example/latest.json"},
      {R"({"endpoint":"http://qualquer.example/x"})", "http://qualquer.example/x"},  // unchecked here
      {R"({"endpoint":"   "})", nullptr},
      {R"({"endpoint":5})", nullptr},
      {R"(["https://x.example"])", nullptr},
      {"not json", nullptr},
  };
  for (const auto& c : cases) {
    f.put_file(f.data() / kUpdateConfigName, c.text);
    std::optional<std::string> got = update_endpoint(f.app, none);
    if (c.want == nullptr) {
      EXPECT_FALSE(got) << c.text;
    } else {
      EXPECT_EQ(c.want, got.value_or("")) << c.text;
    }
  }
  UpdateFeedConfig built;
  built.builtin = "https://fixo.example/latest.json";
  // The file of the last row is still in place here, and the built-in address is returned all the
  // same.
  EXPECT_EQ("https://fixo.example/latest.json", update_endpoint(f.app, built).value_or(""));
}

TEST(UpdateConfigSet, SavesTrimmedCompactJsonAndRemovesOnBlank) {
  UpdateFixture f;
  f.sign_in("admin");
  UpdateFeedConfig none;
  std::filesystem::path file = f.data() / kUpdateConfigName;
  ASSERT_OK(update_config_set(f.app, f.auth, none, "  http://localhost:8080/latest.json "));
  // The whole file is compared, so both the trimming and the compact form of the JSON are fixed by
  // this line.
  EXPECT_EQ(R"({"endpoint":"http://localhost:8080/latest.json"})", file_text(file));
  Result<Json> got = update_config_get(f.app, f.auth, none);
  ASSERT_OK(got);
  EXPECT_EQ("http://localhost:8080/latest.json", got.value());

  for (const char* blank : {" \t ", ""}) {  // the second time the file is already gone
    Result<Json> removed = update_config_set(f.app, f.auth, none, blank);
    ASSERT_OK(removed);
    // Null stands for "no address", the same value update_config_get gives below once the file is
    // gone.
    EXPECT_TRUE(removed.value().is_null());
    EXPECT_FALSE(std::filesystem::exists(file));
  }
  got = update_config_get(f.app, f.auth, none);
  ASSERT_OK(got);
  EXPECT_TRUE(got.value().is_null());
}

TEST(UpdateConfigSet, RefusesBadAddressesAndKeepsTheFile) {
  UpdateFixture f;
  f.sign_in("admin");
  UpdateFeedConfig none;
  ASSERT_OK(update_config_set(f.app, f.auth, none, "https://a.example/latest.json"));
  std::filesystem::path file = f.data() / kUpdateConfigName;
  // Taken before the refused calls, to show that a bad address neither erases nor rewrites the one
  // saved earlier.
  std::string before = file_text(file);
  for (const char* bad : {"http://a.example/latest.json", "https://a b.example"}) {
    Result<Json> r = update_config_set(f.app, f.auth, none, bad);
    ASSERT_FALSE(r.ok()) << bad;
    EXPECT_EQ("O endereço deve começar com https:// e não ter espaços.", r.error().text());
  }
  EXPECT_EQ(before, file_text(file));
}

TEST(UpdateConfig, GuardsAndTheBuiltInAddress) {
  UpdateFixture f;
  UpdateFeedConfig none;
  UpdateFeedConfig built;
  built.builtin = "https://fixo.example/latest.json";
  Result<Json> r = update_config_get(f.app, f.auth, none);
  EXPECT_EQ("Sessão expirada. Entre novamente.", r.error().text());

  // Reading and writing have separate guards: gerente may read the address but not set it, and
  // operador may not even read it.
  f.sign_in("gerente");
  EXPECT_OK(update_config_get(f.app, f.auth, none));
  r = update_config_set(f.app, f.auth, none, "https://a.example/latest.json");
  EXPECT_EQ("Sem permissão para esta operação.", r.error().text());
  f.sign_in("operador");
  r = update_config_get(f.app, f.auth, none);
  EXPECT_EQ("Sem permissão para esta operação.", r.error().text());

  f.sign_in("admin");
  // Whether the address is fixed depends on the feed configuration alone; no session is passed in.
  EXPECT_EQ(Json(true), update_endpoint_fixed(built).value());
  EXPECT_EQ(Json(false), update_endpoint_fixed(none).value());
  EXPECT_EQ("https://fixo.example/latest.json", update_config_get(f.app, f.auth, built).value());
  // The blank is refused too, although without a built-in address it would be a valid request to
  // remove the file.
  for (const char* any : {"", "https://a.example/latest.json"}) {
    r = update_config_set(f.app, f.auth, built, any);
    ASSERT_FALSE(r.ok()) << any;
    EXPECT_EQ("O endereço das atualizações vem embutido neste aplicativo e não pode ser alterado.",
              r.error().text());
  }
  EXPECT_FALSE(std::filesystem::exists(f.data() / kUpdateConfigName));
}

TEST(UpdateFeedConfig, EnvironmentFillsWhatTheBuildLeftEmpty) {
  {
    ScopedEnv url("PDV_UPDATE_URL", "http://127.0.0.1:1/latest.json");
    ScopedEnv key("PDV_UPDATE_PUBKEY", " abc ");
    UpdateFeedConfig feed = update_feed_config();
    EXPECT_EQ("http://127.0.0.1:1/latest.json", feed.builtin.value_or(""));
    // The blanks around the key are trimmed, but the key itself is not judged here: "abc" is no
    // usable key and is still returned.
    EXPECT_EQ("abc", feed.public_key);
  }
  ScopedEnv url("PDV_UPDATE_URL", "http://outro.example/latest.json");  // breaks the rule
  // An address that breaks the rule is dropped while the configuration is built, so the result is
  // the same as having none.
  EXPECT_FALSE(update_feed_config().builtin);
}

}  // namespace
}  // namespace pdv::test
