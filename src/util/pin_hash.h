// Argon2id PIN hashes in PHC text, their bounded verification, and bytes
// from the operating system's random source.
#ifndef PDV_UTIL_PIN_HASH_H_
#define PDV_UTIL_PIN_HASH_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.h"

namespace pdv {

// Parameters of new hashes: Argon2id v=19, 19456 KiB, 2 passes, 1 lane,
// 16-byte salt, 32-byte tag.
inline constexpr unsigned long long kPinHashOps = 2;
inline constexpr size_t kPinHashMemKiB = 19456;

// Bounds for a hash that arrives from outside (a backup, an import): a
// planted hash with huge parameters must not make a sign-in hang.
inline constexpr uint64_t kMaxHashMemKiB = 262144;
inline constexpr uint64_t kMaxHashPasses = 16;
inline constexpr uint64_t kMaxHashLanes = 8;

// "$argon2id$v=19$m=19456,t=2,p=1$<salt>$<tag>", with a fresh random salt.
// Fails with "falha ao gerar o hash do PIN: <motivo>".
Result<std::string> hash_pin(std::string_view secret);

// True when "stored" is an Argon2id v=19 PHC text within the bounds above
// (salt 8 to 64 bytes, tag 16 to 64 bytes). Anything else is no valid hash.
bool pin_hash_acceptable(std::string_view stored);

// True when "candidate" hashes to "stored" with the parameters and salt
// written in it; the tags are compared in constant time. A text that is not
// an acceptable hash never matches.
bool verify_pin_hash(std::string_view stored, std::string_view candidate);

// Overwrites a buffer that held a PIN or a key, then empties it.
void wipe_secret(std::string& secret);

// "count" bytes from the operating system's random source.
std::vector<uint8_t> random_bytes(size_t count);

}  // namespace pdv

#endif  // PDV_UTIL_PIN_HASH_H_
