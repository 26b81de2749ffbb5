#include "backup/backup_sidecar.h"

#include <sodium.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <string>
#include <system_error>

#include "json/json.h"
#include "util/error_text.h"
#include "util/files.h"

namespace pdv {
namespace {

// Sidecars are written from the window's thread and from workers (the
// automatic backup, the external copy, a listing filling in a summary);
// they share one temporary name per file, so one writer at a time.
std::mutex sidecar_mu;

Json unsealed_json(const BackupSidecar& s) {
  Json j = {{"at", s.summary.at}, {"bytes", s.summary.bytes}};
  j["sales"] = s.summary.sales ? Json(*s.summary.sales) : Json(nullptr);
  // Sidecars sealed before the sale number was kept have no such member.
  if (s.summary.last_sale) j["lastSale"] = *s.summary.last_sale;
  if (s.sha256) j["sha256"] = *s.sha256;
  return j;
}

// The checksum of the rest of the sidecar, in its canonical text.
std::string seal_of(const BackupSidecar& s) {
  return sha256_hex("pdv-tarvo backup sidecar\n" + canonical_text(unsealed_json(s)));
}

Json sidecar_json(const BackupSidecar& s) {
  Json j = unsealed_json(s);
  j["seal"] = seal_of(s);
  return j;
}

std::optional<uint64_t> unsigned_member(const Json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_number_unsigned()) return std::nullopt;
  return it->get<uint64_t>();
}

std::optional<BackupSidecar> sidecar_from(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  std::optional<uint64_t> at = unsigned_member(j, "at");
  std::optional<uint64_t> bytes = unsigned_member(j, "bytes");
  if (!at || !bytes) return std::nullopt;
  BackupSidecar s;
  s.summary.at = *at;
  s.summary.bytes = *bytes;
  s.summary.sales = unsigned_member(j, "sales");
  s.summary.last_sale = unsigned_member(j, "lastSale");
  auto sha = j.find("sha256");
  if (sha != j.end()) {
    // A checksum that does not read as one is kept as it stands: the
    // content then fails its check instead of passing unchecked.
    s.sha256 = sha->is_string() ? sha->get<std::string>() : std::string("?");
  }
  auto seal = j.find("seal");
  s.sealed = seal != j.end() && seal->is_string() && seal->get<std::string>() == seal_of(s);
  return s;
}

uint64_t file_size_or(const std::filesystem::path& file, uint64_t fallback) {
  std::error_code ec;
  uintmax_t size = std::filesystem::file_size(file, ec);
  return ec ? fallback : static_cast<uint64_t>(size);
}

}  // namespace

std::filesystem::path sidecar_path(const std::filesystem::path& file) {
  std::filesystem::path p = file;
  p += kSidecarSuffix;
  return p;
}

std::string sha256_hex(std::string_view bytes) {
  static const bool ready = sodium_init() >= 0;
  (void)ready;
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  char hex[crypto_hash_sha256_BYTES * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return hex;
}

namespace {

// write_sidecar; with "flush" false the sidecar is not flushed to the disk.
Status store_sidecar(const std::filesystem::path& file, const BackupSidecar& sidecar,
                     bool replace, bool flush) {
  std::filesystem::path path = sidecar_path(file);
  std::lock_guard<std::mutex> lock(sidecar_mu);
  // What does not read as a sidecar (garbage, an empty file) vouches for
  // nothing and would be read again at every listing: it is replaced.
  if (!replace && read_sidecar(file).has_value()) return Status::Ok();
  std::string text = canonical_text(sidecar_json(sidecar));
  if (flush) return write_file_atomically(path, text);
  std::filesystem::path tmp = path;
  tmp += ".tmp";
  Status written = write_whole_file(tmp, text);
  if (written.ok() && ::rename(tmp.c_str(), path.c_str()) != 0) {
    written = Error::Internal(os_error_text(errno));
  }
  if (!written.ok()) ::unlink(tmp.c_str());
  return written;
}

}  // namespace

Status write_sidecar(const std::filesystem::path& file, const BackupSidecar& sidecar,
                     bool replace) {
  return store_sidecar(file, sidecar, replace, true);
}

Status write_backup_file(const std::filesystem::path& file, std::string_view text) {
  // A sidecar of an earlier file of this name must never vouch for this one.
  ::unlink(sidecar_path(file).c_str());
  Status written = write_file_atomically(file, text);
  if (!written.ok()) return written;
  BackupSidecar sidecar{summarize_backup_text(file, text), sha256_hex(text)};
  Status sealed = write_sidecar(file, sidecar, true);
  (void)sealed;
  return Status::Ok();
}

std::optional<BackupSidecar> read_sidecar(const std::filesystem::path& file) {
  Result<std::string> text = read_whole_file(sidecar_path(file));
  if (!text.ok()) return std::nullopt;
  Result<Json> parsed = parse_json(text.value());
  if (!parsed.ok()) return std::nullopt;
  return sidecar_from(parsed.value());
}

bool remove_backup_file(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::remove(file, ec) || ec) return false;
  std::filesystem::remove(sidecar_path(file), ec);
  return true;
}

std::optional<BackupSidecar> listed_sidecar(const std::filesystem::path& file) {
  std::optional<BackupSidecar> kept = read_sidecar(file);
  bool same_size = kept && kept->summary.bytes == file_size_or(file, kept->summary.bytes + 1);
  // A backup summarized before its sale number was kept is read once more.
  bool complete = kept && (!kept->summary.sales || kept->summary.last_sale);
  if (same_size && kept->sealed && complete) return kept;
  std::optional<BackupSummary> summary = summarize_backup(file);
  if (!summary) return std::nullopt;
  // A file changed since its checksum was taken keeps that checksum: its
  // restore must be refused, not vouched for afresh.
  BackupSidecar fresh{*summary, kept ? kept->sha256 : std::nullopt};
  if (kept && kept->sha256 && !same_size) return fresh;
  // An unsealed summary (edited, or of an earlier version) is replaced by
  // the one the file holds, sealed, so the file is read once.
  // A summary without a checksum is made again from its file when lost, so
  // it is not flushed to the disk: the first listing of years of older
  // backups would wait for one flush per file.
  Status stored = store_sidecar(file, fresh, kept.has_value(), fresh.sha256.has_value());
  (void)stored;
  return fresh;
}

Result<BackupCheck> check_backup_text(const std::filesystem::path& file, std::string_view text,
                                      const std::string& shown) {
  std::optional<BackupSidecar> kept = read_sidecar(file);
  if (!kept || !kept->sha256) return BackupCheck::kNoChecksum;
  if (kept->summary.bytes == text.size() && *kept->sha256 == sha256_hex(text)) {
    return BackupCheck::kMatches;
  }
  return Error::Invalid("O backup " + shown +
                        " está danificado: o conteúdo não confere com a soma de verificação "
                        "gravada junto com ele.");
}

Result<BackupCheck> check_backup_to_restore(const std::filesystem::path& file,
                                            std::string_view text, const std::string& shown) {
  Result<BackupCheck> checked = check_backup_text(file, text, shown);
  if (checked.ok()) return checked;
  return Error::Invalid(checked.error().text() + " Nada foi restaurado; escolha outro backup.");
}

}  // namespace pdv
