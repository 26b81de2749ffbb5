/*
 * Makes and checks Argon2id PIN hashes with libsodium. A stored text passes first through
 * pin_hash_acceptable, which splits it into its PHC fields and bounds each cost, and only then
 * does verify_pin_hash spend memory and time on it. The libsodium calls that hash, verify or draw
 * random bytes depend on sodium_ready having succeeded.
 */
#include "util/pin_hash.h"

#include <charconv>

#include <sodium.h>

namespace pdv {
namespace {

bool sodium_ready() {
  // The static runs sodium_init once, even with several threads; a result of 1 means it was
  // already initialised and counts as ready.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// Splits "text" at "sep".
std::vector<std::string_view> split(std::string_view text, char sep) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    size_t at = text.find(sep, start);
    // With no separator left, npos as the length takes the rest, so an empty text yields one empty
    // part.
    parts.push_back(text.substr(start, at == std::string_view::npos ? at : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

// Reads "name=<decimal>" into "value"; false when malformed.
bool param(std::string_view field, char name, uint64_t& value) {
  if (field.size() < 3 || field[0] != name || field[1] != '=') return false;
  const char* first = field.data() + 2;
  const char* last = field.data() + field.size();
  // Refuses leading zeros, so each number has a single spelling; a lone "0" passes here and meets
  // the range checks later.
  if (*first == '0' && last - first > 1) return false;
  auto r = std::from_chars(first, last, value);
  // Overflow sets ec, and trailing characters leave ptr short of last; both count as malformed.
  return r.ec == std::errc() && r.ptr == last;
}

// Bytes that "b64" (PHC Base64, no padding) decodes to; 0 when malformed.
size_t b64_bytes(std::string_view b64) {
  for (char c : b64) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '+' || c == '/';
    if (!ok) return 0;
  }
  // Four characters carry three bytes, and one left over holds only 6 bits, less than a byte. 22
  // characters give 22 * 3 / 4 = 16 bytes.
  if (b64.size() % 4 == 1) return 0;
  return b64.size() * 3 / 4;
}

}  // namespace

Result<std::string> hash_pin(std::string_view secret) {
  if (!sodium_ready()) return Error::Internal("falha ao gerar o hash do PIN: libsodium indisponível");
  char out[crypto_pwhash_STRBYTES];
  // The memory limit is in bytes, hence the factor 1024.
  if (crypto_pwhash_argon2id_str(out, secret.data(), secret.size(), kPinHashOps,
                                 kPinHashMemKiB * 1024) != 0) {
    return Error::Internal("falha ao gerar o hash do PIN: memória insuficiente");
  }
  return std::string(out);
}

bool pin_hash_acceptable(std::string_view stored) {
  if (stored.size() >= crypto_pwhash_STRBYTES) return false;
  std::vector<std::string_view> f = split(stored, '$');
  // "", "argon2id", "v=19", "m=..,t=..,p=..", salt, tag
  if (f.size() != 6 || !f[0].empty() || f[1] != "argon2id" || f[2] != "v=19") return false;
  std::vector<std::string_view> p = split(f[3], ',');
  uint64_t m = 0, t = 0, lanes = 0;
  if (p.size() != 3 || !param(p[0], 'm', m) || !param(p[1], 't', t) || !param(p[2], 'p', lanes)) {
    return false;
  }
  if (lanes < 1 || lanes > kMaxHashLanes || t < 1 || t > kMaxHashPasses) return false;
  // Argon2 needs at least 8 KiB per lane, so 4 lanes require m of 32 or more.
  if (m < 8 * lanes || m > kMaxHashMemKiB) return false;
  size_t salt = b64_bytes(f[4]);
  size_t tag = b64_bytes(f[5]);
  return salt >= 8 && salt <= 64 && tag >= 16 && tag <= 64;
}

bool verify_pin_hash(std::string_view stored, std::string_view candidate) {
  if (!pin_hash_acceptable(stored) || !sodium_ready()) return false;
  std::string text(stored);  // the library wants it NUL-terminated
  // libsodium recomputes the tag with the written parameters and compares
  // it with sodium_memcmp, in constant time.
  return crypto_pwhash_argon2id_str_verify(text.c_str(), candidate.data(), candidate.size()) == 0;
}

void wipe_secret(std::string& secret) {
  // Must come before clear(), which sets the size to zero. sodium_memzero is not optimised away as
  // a plain memset could be.
  if (!secret.empty()) sodium_memzero(secret.data(), secret.size());
  secret.clear();
}

std::vector<uint8_t> random_bytes(size_t count) {
  std::vector<uint8_t> out(count);
  if (sodium_ready()) {
    randombytes_buf(out.data(), out.size());
  }
  return out;
}

}  // namespace pdv
