/*
 * Produces two identifiers of 32 lowercase hex digits: a random one kept in a file, and one
 * computed from the machine id at each call and not stored here.
 */
#include "health/install_identity.h"

#include <sodium.h>

#include "util/files.h"
#include "util/pin_hash.h"
#include "util/text_trim.h"

namespace pdv {
namespace {

// High half of the byte first: 0xAF becomes "af", and 16 bytes become 32 digits.
std::string hex_of(const unsigned char* bytes, size_t n) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    out += kHex[bytes[i] >> 4];
    out += kHex[bytes[i] & 15];
  }
  return out;
}

bool is_id(const std::string& s) {
  return s.size() == 32 && s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

}  // namespace

Result<std::string> installation_id(const std::filesystem::path& data_dir) {
  std::filesystem::path file = data_dir / "install-id";
  Result<std::string> stored = read_whole_file(file);
  // A file with other content counts as no identifier and is replaced below.
  if (stored.ok()) {
    std::string id = trim_unicode_space(stored.value());
    if (is_id(id)) return id;
  }
  std::vector<uint8_t> random = random_bytes(16);
  std::string id = hex_of(random.data(), random.size());
  Status made = make_private_dirs(data_dir);
  if (!made.ok()) return made.error();
  // The new identifier is returned only once written; otherwise each call could answer a different
  // one.
  Status written = write_file_atomically(file, id);
  if (!written.ok()) return written.error();
  return id;
}

Result<std::string> machine_identifier(const std::filesystem::path& machine_id_file) {
  Result<std::string> text = read_whole_file(machine_id_file);
  std::string id = text.ok() ? trim_unicode_space(text.value()) : std::string();
  // sodium_init returns 1 when already initialised, so only a negative result is a failure.
  if (id.empty() || sodium_init() < 0) return Error::NotFound("computador não identificado");
  std::string salted = "com.tarvo.pdv:" + id;
  unsigned char digest[16];
  crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(salted.data()),
                     salted.size(), nullptr, 0);
  return hex_of(digest, sizeof digest);
}

}  // namespace pdv
