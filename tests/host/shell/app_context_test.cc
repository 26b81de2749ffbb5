/*
 * Checks the policy, permission and file lookups that the shell applies to its windows and pages.
 * Each test passes fixed input to free functions and compares the exact result, so no window or
 * page is started. Expected texts are spelled out in full, which means a change of wording or
 * order in the shell must be repeated here.
 */
#include "shell/app_context.h"

#include <gtest/gtest.h>

#include "shell/embedded_files.h"

namespace pdv {

TEST(ContentSecurityPolicy, ComposedInOrderWithTheIpcOrigin) {
  EXPECT_EQ(
      "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
      "font-src 'self'; img-src 'self' data:; connect-src 'self' ipc: http://ipc.localhost; "
      "object-src 'none'; base-uri 'self'; form-action 'self'; frame-ancestors 'none'",
      content_security_policy(kIpcOrigin));
}

TEST(ContentSecurityPolicy, HashesGoOnlyIntoScriptSrc) {
  // The search text runs on into style-src, so it also proves that the hashes stop at the end of
  // script-src.
  std::string csp = add_script_hashes(content_security_policy(kIpcOrigin), {"sha256-A", "sha256-B"});
  EXPECT_NE(std::string::npos, csp.find("script-src 'self' 'sha256-A' 'sha256-B'; style-src 'self' 'unsafe-inline';"));
  // SHA-256 of the empty text, as browsers compute it.
  EXPECT_EQ("sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=", csp_hash_source(""));
}

// An operation needs a row for its own window: main may emit while customer may not, and the
// unknown label other is refused even listen.
TEST(WindowGrants, FollowTheCapabilityTable) {
  struct {
    const char* label;
    const char* op;
    bool allowed;
  } cases[] = {
      {"main", "emit", true},         {"main", "window.startDragging", true},
      {"main", "listen", true},       {"customer", "listen", true},
      {"customer", "unlisten", true}, {"customer", "window.close", true},
      {"customer", "window.destroy", true}, {"customer", "window.minimize", false},
      {"customer", "emit", false},    {"customer", "emitTo", false},
      {"other", "listen", false},     {"main", "invoke", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.allowed, window_allows(c.label, c.op)) << c.label << " " << c.op;
  }
  EXPECT_EQ("Command window.minimize not allowed by ACL", not_allowed_text("window.minimize"));
}

TEST(OwnOrigin, OnlyPagesUnderPdvApp) {
  EXPECT_TRUE(is_own_uri("pdv://app/index.html"));
  EXPECT_FALSE(is_own_uri("pdv://app.evil/index.html"));
  EXPECT_FALSE(is_own_uri("https://example.com/"));
  EXPECT_FALSE(is_own_uri("pdv://app"));
}

TEST(EmbeddedFiles, ServedDecompressedWithTheirTypes) {
  const EmbeddedFile* index = find_embedded("/");
  ASSERT_NE(nullptr, index);
  EXPECT_STREQ("/index.html", index->path);
  Result<std::string> html = inflate_embedded(*index);
  ASSERT_TRUE(html.ok());
  EXPECT_NE(std::string::npos, html.value().find("app.js"));
  EXPECT_NE(nullptr, find_embedded("/app.js"));
  // A path that climbs out of the root finds no entry and gives null.
  EXPECT_EQ(nullptr, find_embedded("/../CMakeLists.txt"));
  EXPECT_STREQ("text/javascript; charset=utf-8", mime_type_for("/app.js"));
  EXPECT_STREQ("font/woff2", mime_type_for("/fonts/x.woff2"));
  EXPECT_STREQ("image/svg+xml", mime_type_for("/icon.svg"));
  EXPECT_STREQ("application/octet-stream", mime_type_for("/x.bin"));
}

}  // namespace pdv
