// Minisign signatures of update packages: the public key of this build and
// the check of a package against the signature file the feed gives.
#ifndef PDV_UPDATE_UPDATE_SIGNATURE_H_
#define PDV_UPDATE_UPDATE_SIGNATURE_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "util/result.h"

namespace pdv {

struct UpdatePublicKey {
  std::array<uint8_t, 8> key_id{};
  std::array<uint8_t, 32> key{};
};

// Decodes the key as the build carries it: base64 of a two-line key file
// (a comment line, then base64 of "Ed", the 8-byte key id and the 32-byte
// Ed25519 key). Fails with a text that names the "public key".
Result<UpdatePublicKey> decode_update_public_key(std::string_view base64_text);

// Checks "package" against "signature_base64", the base64 of a minisign
// signature file: the Ed25519 signature (of the bytes, or of their
// BLAKE2b-512 hash) made with "key", and the signature over the trusted
// comment. Answers the trusted comment. Any mismatch, a missing signature
// or another key fails with a Portuguese text; nothing else is done.
Result<std::string> verify_update_signature(const UpdatePublicKey& key, std::string_view package,
                                            std::string_view signature_base64);

// What the signature vouches for: the trusted comment's fields
// "version:{v}" and "platform:{p}" (among others, separated by blanks or
// TABs). Refused unless the signed version is the manifest's "version" and
// newer than "current", and the signed platform is this build's. Every
// refusal ends with "; nada foi instalado.".
Status check_signed_release(std::string_view trusted_comment, const std::string& version,
                            const std::string& current);

}  // namespace pdv

#endif  // PDV_UPDATE_UPDATE_SIGNATURE_H_
