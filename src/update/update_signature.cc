/*
 * Checks that an update package was signed with the given public key and that its signed comment
 * fits the release on offer. The key and signature texts are base64 of small text files whose
 * lines hold base64 again, so both are decoded twice. verify_update_signature checks the package,
 * then the comment, and returns the comment. check_signed_release reads the version and platform
 * from that text but checks no signature itself, so it has to come second and be given what the
 * first returned.
 */
#include "update/update_signature.h"

#include <sodium.h>

#include <optional>
#include <vector>

#include "update/update_feed.h"

namespace pdv {
namespace {

constexpr char kKeyBroken[] = "public key de atualização inválida";
constexpr char kNoSignature[] = "o pacote não tem assinatura; nada foi instalado.";
constexpr char kBadSignature[] = "a assinatura do pacote não confere; nada foi instalado.";
constexpr char kOtherKey[] =
    "o pacote foi assinado com outra chave; nada foi instalado.";

std::optional<std::vector<uint8_t>> from_base64(std::string_view text) {
  // An empty vector has no buffer to hand to the decoder.
  if (text.empty()) return std::vector<uint8_t>();
  // Four base64 characters give at most three bytes, so a buffer as long as the text is large
  // enough; it is cut to the decoded length afterwards.
  std::vector<uint8_t> out(text.size());
  size_t len = 0;
  // Blanks, CR and LF are skipped, a TAB is not. With a null end pointer the decoder fails when
  // anything is left over after the base64.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), " \r\n", &len, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0) {
    return std::nullopt;
  }
  out.resize(len);
  return out;
}

// A line break separates lines, so a text that ends in one yields a last empty line: "a\nb\n"
// gives "a", "b" and "". Empty text gives one empty line. Callers test the count before they
// index.
std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(start, end - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// The signature file: its signature line and its trusted comment.
struct SignatureFile {
  std::vector<uint8_t> sig;         // "Ed" or "ED", key id, 64-byte signature
  std::string trusted;              // the comment text after "trusted comment: "
  std::vector<uint8_t> global_sig;  // over the signature and the comment
};

std::optional<SignatureFile> parse_signature_file(std::string_view base64_text) {
  std::optional<std::vector<uint8_t>> file = from_base64(base64_text);
  if (!file) return std::nullopt;
  std::vector<std::string> lines =
      lines_of(std::string_view(reinterpret_cast<const char*>(file->data()), file->size()));
  constexpr std::string_view kTrusted = "trusted comment: ";
  // The first line is not looked at and lines after the fourth are ignored; the second and fourth
  // hold the two signatures.
  if (lines.size() < 4 || lines[2].compare(0, kTrusted.size(), kTrusted) != 0) {
    return std::nullopt;
  }
  std::optional<std::vector<uint8_t>> sig = from_base64(lines[1]);
  std::optional<std::vector<uint8_t>> global = from_base64(lines[3]);
  // 74 is 2 bytes of algorithm, 8 of key id and 64 of signature. verify_update_signature indexes
  // into these without testing the size again.
  if (!sig || sig->size() != 74 || !global || global->size() != 64) return std::nullopt;
  return SignatureFile{*sig, lines[2].substr(kTrusted.size()), *global};
}

// The value of "name:" among the blank- or TAB-separated fields of the
// trusted comment.
std::optional<std::string> trusted_field(std::string_view comment, std::string_view name) {
  size_t start = 0;
  while (start < comment.size()) {
    size_t end = comment.find_first_of(" \t", start);
    if (end == std::string_view::npos) end = comment.size();
    std::string_view field = comment.substr(start, end - start);
    // The colon must follow the name directly: in "version:1.2.3" it sits at index 7 and the value
    // is "1.2.3", while "versions:1" does not match. Empty fields between two blanks fail the size
    // test. The first match wins, and "version:" gives an empty value, not none.
    if (field.size() > name.size() && field.substr(0, name.size()) == name &&
        field[name.size()] == ':') {
      return std::string(field.substr(name.size() + 1));
    }
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace

Result<UpdatePublicKey> decode_update_public_key(std::string_view base64_text) {
  // A repeated sodium_init returns 1, so only a negative result is a failure.
  if (sodium_init() < 0) return Error::Internal("libsodium indisponível");
  std::optional<std::vector<uint8_t>> file = from_base64(base64_text);
  if (!file || base64_text.empty()) return Error::Invalid(kKeyBroken);
  std::vector<std::string> lines =
      lines_of(std::string_view(reinterpret_cast<const char*>(file->data()), file->size()));
  if (lines.size() < 2) return Error::Invalid(kKeyBroken);
  std::optional<std::vector<uint8_t>> raw = from_base64(lines[1]);
  // 42 is the 2-byte mark "Ed", 8 bytes of key id and 32 of key; the copies below split it at 2
  // and 10.
  if (!raw || raw->size() != 42 || (*raw)[0] != 'E' || (*raw)[1] != 'd') {
    return Error::Invalid(kKeyBroken);
  }
  UpdatePublicKey key;
  std::copy(raw->begin() + 2, raw->begin() + 10, key.key_id.begin());
  std::copy(raw->begin() + 10, raw->end(), key.key.begin());
  return key;
}

Result<std::string> verify_update_signature(const UpdatePublicKey& key, std::string_view package,
                                            std::string_view signature_base64) {
  if (sodium_init() < 0) return Error::Internal("libsodium indisponível");
  // A blank signature, as when the manifest has no entry for this platform, gets its own message
  // instead of the one for a signature that does not match.
  if (signature_base64.find_first_not_of(" \r\n\t") == std::string_view::npos) {
    return Error::Denied(kNoSignature);
  }
  std::optional<SignatureFile> file = parse_signature_file(signature_base64);
  if (!file) return Error::Denied(kBadSignature);
  const std::vector<uint8_t>& sig = file->sig;
  // "ED" signs a hash of the package, "Ed" the package bytes themselves; the two marks differ only
  // in case.
  bool hashed = sig[0] == 'E' && sig[1] == 'D';
  if (!hashed && !(sig[0] == 'E' && sig[1] == 'd')) return Error::Denied(kBadSignature);
  // A different key id is told apart here to name the cause. An equal one proves nothing yet: the
  // signature check below decides.
  if (!std::equal(key.key_id.begin(), key.key_id.end(), sig.begin() + 2)) {
    return Error::Denied(kOtherKey);
  }
  // The package is checked where it lies: a copy of a large one could
  // exhaust the memory.
  const auto* message = reinterpret_cast<const unsigned char*>(package.data());
  size_t message_len = package.size();
  std::vector<uint8_t> digest;
  if (hashed) {
    digest.assign(crypto_generichash_BYTES_MAX, 0);
    crypto_generichash(digest.data(), digest.size(), message, message_len, nullptr, 0);
    // From here on "message" points into "digest", which is declared outside this block so that it
    // lives until the verification.
    message = digest.data();
    message_len = digest.size();
  }
  if (crypto_sign_verify_detached(sig.data() + 10, message, message_len, key.key.data()) != 0) {
    return Error::Denied(kBadSignature);
  }
  // The second signature covers the 64 signature bytes followed by the comment text. It ties the
  // comment to this package: without it the version and platform could change while the package
  // still passed.
  std::vector<uint8_t> global(sig.begin() + 10, sig.end());
  global.insert(global.end(), file->trusted.begin(), file->trusted.end());
  if (crypto_sign_verify_detached(file->global_sig.data(), global.data(), global.size(),
                                  key.key.data()) != 0) {
    return Error::Denied(kBadSignature);
  }
  return file->trusted;
}

Status check_signed_release(std::string_view trusted_comment, const std::string& version,
                            const std::string& current) {
  std::optional<std::string> signed_version = trusted_field(trusted_comment, "version");
  std::optional<std::string> platform = trusted_field(trusted_comment, "platform");
  if (!signed_version || !platform) {
    return Error::Denied("a assinatura não diz a versão e a plataforma do pacote; nada foi instalado.");
  }
  // Compared as text, so build metadata counts here: "1.2.0+a" is not "1.2.0".
  if (*signed_version != version) {
    return Error::Denied("a versão assinada (" + *signed_version + ") não é a do manifesto (" +
                         version + "); nada foi instalado.");
  }
  if (*platform != kUpdatePlatform) {
    return Error::Denied("o pacote assinado é para outra plataforma (" + *platform +
                         "); nada foi instalado.");
  }
  // Refuses an equal version too, and one that does not parse, since version_is_newer is false for
  // both.
  if (!version_is_newer(*signed_version, current)) {
    return Error::Denied("a versão assinada (" + *signed_version + ") não é mais nova que a " +
                         "instalada (" + current + "); nada foi instalado.");
  }
  return Status::Ok();
}

}  // namespace pdv
