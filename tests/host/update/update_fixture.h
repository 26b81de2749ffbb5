// A data folder, a session and a freshly made signing key for the update
// tests: manifests, packages and minisign signature files made on the spot.
#ifndef PDV_TESTS_HOST_UPDATE_UPDATE_FIXTURE_H_
#define PDV_TESTS_HOST_UPDATE_UPDATE_FIXTURE_H_

#include <sodium.h>

#include <map>
#include <string>
#include <vector>

#include "backup/backup_fixture.h"
#include "net/http_get.h"
#include "update/update_commands.h"

namespace pdv::test {

inline std::string to_base64(const std::string& bytes) {
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

// The trusted comment of a signed 0.3.0 for this platform.
inline const std::string kTrusted030 = "timestamp:1765843200\tversion:0.3.0\tplatform:linux-x86_64";

// One Ed25519 key pair in minisign's file forms.
struct SigningKey {
  unsigned char pk[crypto_sign_PUBLICKEYBYTES];
  unsigned char sk[crypto_sign_SECRETKEYBYTES];
  std::string key_id = "\x01\x02\x03\x04\x05\x06\x07\x08";

  SigningKey() {
    EXPECT_GE(sodium_init(), 0);
    crypto_sign_keypair(pk, sk);
  }

  // What the build carries: base64 of the two-line key file.
  std::string public_key_text() const {
    std::string raw = "Ed" + key_id + std::string(reinterpret_cast<const char*>(pk), sizeof pk);
    return to_base64("untrusted comment: minisign public key 0807060504030201\n" +
                     to_base64(raw) + "\n");
  }

  std::string sign_raw(const std::string& message) const {
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                         message.size(), sk);
    return std::string(reinterpret_cast<const char*>(sig), sizeof sig);
  }

  // What the feed gives: base64 of the signature file of "package" with
  // "trusted" as its trusted comment; with "prehash" the BLAKE2b-512 hash of
  // the package is signed ("ED").
  std::string signature_of(const std::string& package, bool prehash = false,
                           const std::string& trusted = kTrusted030) const {
    std::string signed_bytes = package;
    if (prehash) {
      unsigned char h[crypto_generichash_BYTES_MAX];
      crypto_generichash(h, sizeof h, reinterpret_cast<const unsigned char*>(package.data()),
                         package.size(), nullptr, 0);
      signed_bytes.assign(reinterpret_cast<const char*>(h), sizeof h);
    }
    std::string sig = sign_raw(signed_bytes);
    std::string global = sign_raw(sig + trusted);
    return to_base64("untrusted comment: signature from minisign secret key\n" +
                     to_base64((prehash ? "ED" : "Ed") + key_id + sig) + "\ntrusted comment: " + trusted + "\n" +
                     to_base64(global) + "\n");
  }
};

inline std::string manifest(const std::string& version, const std::string& notes,
                            const std::string& url, const std::string& signature) {
  Json m = {{"version", version}, {"pub_date", "2026-12-15T12:00:00Z"}};
  if (!notes.empty()) m["notes"] = notes;
  m["platforms"] = {{"linux-x86_64", {{"url", url}, {"signature", signature}}}};
  return m.dump();
}

// A feed served from memory: address → body (status 200); others 404.
struct FakeFeed {
  std::map<std::string, std::string> files;
  std::vector<std::string> asked;
  FeedFetch fetcher() {
    return [this](const std::string& url) {
      asked.push_back(url);
      HttpGetAnswer a;
      a.answered = true;
      auto it = files.find(url);
      a.status = it == files.end() ? 404 : 200;
      if (it != files.end()) a.body = it->second;
      return a;
    };
  }
};

inline constexpr char kFeedUrl[] = "https://atualiza.example/latest.json";
inline constexpr char kPackageUrl[] = "https://atualiza.example/pdv-tarvo-0.3.0";

struct UpdateFixture : BackupFixture {
  SigningKey key;
  FakeFeed feed;

  UpdateCheckRequest check_request() {
    UpdateCheckRequest r;
    r.feed.builtin = kFeedUrl;
    r.feed.public_key = key.public_key_text();
    r.current = "0.2.13";
    r.fetch = feed.fetcher();
    return r;
  }
};

}  // namespace pdv::test

#endif  // PDV_TESTS_HOST_UPDATE_UPDATE_FIXTURE_H_
