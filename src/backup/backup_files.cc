/*
 * Names, finds and lists backup files. The number in an automatic backup's name is its only date,
 * written by auto_backup_name and read back by auto_backup_ts, so the two must change together.
 * Both listings share for_each_file, which yields nothing for an unreadable folder and does not
 * report an error.
 */
#include "backup/backup_files.h"

#include <algorithm>
#include <functional>
#include <system_error>

#include "platform/platform.h"
#include "util/files.h"
#include "util/utf8.h"

namespace pdv {
namespace {

constexpr std::string_view kAutoPrefix = "auto-";
constexpr std::string_view kJsonSuffix = ".json";

// Calls "fn(name, path)" for every regular file of "folder" whose name is
// UTF-8. Entries whose type cannot be read are passed over, and a listing
// that breaks off ends the walk with what was seen so far.
void for_each_file(
    const std::filesystem::path& folder,
    const std::function<void(const std::string&, const std::filesystem::path&)>& fn) {
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    // A separate error code, so one unreadable entry is skipped while "ec" alone decides whether
    // the walk goes on.
    std::error_code type_ec;
    if (!it->is_regular_file(type_ec) || type_ec) continue;
    std::string name = it->path().filename().string();
    if (!valid_utf8(name)) continue;
    fn(name, it->path());
  }
}

}  // namespace

// Creates the folder on each call where needed, so callers can write into the result at once.
Result<std::filesystem::path> backups_dir(Platform& app) {
  Result<std::filesystem::path> data = app.data_dir();
  if (!data.ok()) {
    return Error::Internal("Não foi possível localizar a pasta de dados: " + data.error().text());
  }
  std::filesystem::path dir = data.value() / "backups";
  Status made = make_private_dirs(dir);
  if (!made.ok()) return made.error();
  return dir;
}

std::string auto_backup_name(uint64_t ts) {
  return std::string(kAutoPrefix) + std::to_string(ts) + std::string(kJsonSuffix);
}

std::string manual_backup_name(uint64_t ts) {
  return "pdv-backup-" + std::to_string(ts) + std::string(kJsonSuffix);
}

std::string emergency_backup_name(uint64_t ts) {
  return kEmergencyBackupPrefix + std::to_string(ts) + std::string(kJsonSuffix);
}

std::optional<uint64_t> auto_backup_ts(std::string_view name) {
  if (!name.starts_with(kAutoPrefix) || !name.ends_with(kJsonSuffix)) return std::nullopt;
  // Keeps the length subtraction below from wrapping around.
  if (name.size() < kAutoPrefix.size() + kJsonSuffix.size()) return std::nullopt;
  std::string_view digits =
      name.substr(kAutoPrefix.size(), name.size() - kAutoPrefix.size() - kJsonSuffix.size());
  // Only one sign is removed: "auto-+5.json" gives 5, while in "auto-++5.json" the second plus
  // reaches decimal_value and gives none.
  if (digits.starts_with('+')) digits.remove_prefix(1);
  return decimal_value(digits);
}

std::optional<uint64_t> decimal_value(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    uint64_t d = static_cast<uint64_t>(c - '0');
    // Tests before multiplying, since unsigned overflow would wrap silently. With value
    // 1844674407370955161 a next digit 5 still fits, giving exactly UINT64_MAX, and a 6 is
    // refused.
    if (value > (UINT64_MAX - d) / 10) return std::nullopt;
    value = value * 10 + d;
  }
  return value;
}

std::vector<AutoBackupFile> list_auto_backups(const std::filesystem::path& folder) {
  std::vector<AutoBackupFile> found;
  for_each_file(folder, [&](const std::string& name, const std::filesystem::path& path) {
    std::optional<uint64_t> ts = auto_backup_ts(name);
    if (ts) found.push_back({*ts, path});
  });
  // Stable, because "auto-5.json" and "auto-05.json" carry the same number and must keep their
  // listing order.
  std::stable_sort(found.begin(), found.end(),
                   [](const AutoBackupFile& a, const AutoBackupFile& b) { return a.ts > b.ts; });
  return found;
}

std::vector<std::string> list_backup_names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for_each_file(folder, [&](const std::string& name, const std::filesystem::path& path) {
    // Only the last extension counts, so "a.b.json" is listed; a file named just ".json" has no
    // extension and is left out.
    if (path.extension() == kJsonSuffix) names.push_back(name);
  });
  // This is text order, not number order: "auto-9.json" comes before "auto-10.json". Names are
  // newest first only while their prefix and digit count agree.
  std::sort(names.begin(), names.end(), std::greater<>());
  return names;
}

// Rejects separators and ".." so that a name joined to a folder cannot lead out of it by them. The
// test is for the substring, so "a..b.json" is refused too.
bool backup_name_ok(std::string_view name) {
  return !name.empty() && name.find('/') == std::string_view::npos &&
         name.find('\\') == std::string_view::npos && name.find("..") == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

}  // namespace pdv
