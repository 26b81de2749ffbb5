/*
 * Gathers candidate folders from environment variables, two sync clients' own settings, usual
 * names under the home folder and mounted drives, and keeps those that exist. Each candidate goes
 * through one collector, which cleans it, drops a folder already held and looks up whether the
 * client program runs. The first source to name a folder decides its kind, so the order of the
 * offers is part of the result. A source that is missing or cannot be read adds nothing, and
 * detection has no error to return.
 */
#include "backup/ext_backup_cloud.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <string_view>
#include <system_error>

#include "util/files.h"
#include "util/text_trim.h"
#include "util/utf8.h"

namespace pdv {
namespace {

struct KindInfo {
  const char* kind;
  const char* label;
  // The client's program name on this system.
  const char* program;
};

// kind_info falls back on the first row, so the table must not be empty. Both OneDrive rows name
// one program, as do both Dropbox rows, and so share one answer about whether it runs.
constexpr KindInfo kKinds[] = {
    {"onedrive", "OneDrive", "onedrive"},
    {"onedrive-empresa", "OneDrive (empresa)", "onedrive"},
    {"dropbox", "Dropbox", "dropbox"},
    {"dropbox-empresa", "Dropbox (empresa)", "dropbox"},
    {"gdrive", "Google Drive", "google-drive-ocamlfuse"},
};

const KindInfo& kind_info(const std::string& kind) {
  for (const KindInfo& k : kKinds) {
    if (kind == k.kind) return k;
  }
  return kKinds[0];
}

std::string lower_ascii(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::optional<std::string> system_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// Trimmed of white space, then of every trailing "/" and "\".
std::string clean_candidate(const std::string& raw) {
  std::string path = trim_unicode_space(raw);
  while (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.pop_back();
  return path;
}

// Collects the folders of one detection, in the order they are offered. It keeps a reference to
// the sources, which must outlive it.
class Detection {
 public:
  explicit Detection(const CloudSources& sources) : sources_(sources) {}

  std::optional<std::string> env(const char* name) const {
    std::optional<std::string> value = sources_.env ? sources_.env(name) : system_env(name);
    if (value && !valid_utf8(*value)) return std::nullopt;
    return value;
  }

  // The program lookup comes last, so a client is asked about only when one of its folders is
  // kept. With OneDriveCommercial and OneDrive both set to /home/ana/OneDrive, the first is kept
  // as "onedrive-empresa" and the second returns at the path comparison.
  void offer(const std::string& kind, const std::string& raw) {
    std::string path = clean_candidate(raw);
    if (path.empty() || !valid_utf8(path)) return;
    std::error_code ec;
    if (!std::filesystem::is_directory(path, ec)) return;
    for (const CloudFolder& f : found_) {
      // Paths are case-sensitive here; two spellings of one folder (a
      // link, a "./") are caught by comparing the folders themselves.
      if (f.path == path || std::filesystem::equivalent(f.path, path, ec)) return;
    }
    const KindInfo& info = kind_info(kind);
    found_.push_back({info.kind, info.label, path, running(info.program)});
  }

  void offer_env(const char* name, const std::string& kind) {
    std::optional<std::string> value = env(name);
    if (value) offer(kind, *value);
  }

  std::vector<CloudFolder> take() { return std::move(found_); }

 private:
  bool running(const std::string& program) {
    // One lookup may walk the whole of /proc, so each answer is kept for the life of this object,
    // a "no" included.
    auto cached = cache_.find(program);
    if (cached != cache_.end()) return cached->second;
    bool answer = sources_.running ? sources_.running(program) : program_running(program);
    cache_[program] = answer;
    return answer;
  }

  const CloudSources& sources_;
  std::vector<CloudFolder> found_;
  std::map<std::string, bool> cache_;
};

// A file that is missing, is not JSON or is not an object offers nothing; an absent account is
// passed over without stopping the other.
void offer_dropbox_info(Detection& d, const std::filesystem::path& home) {
  Result<std::string> text = read_text_file(home / ".dropbox" / "info.json");
  if (!text.ok()) return;
  Result<Json> info = parse_json(text.value());
  if (!info.ok() || !info.value().is_object()) return;
  const std::pair<const char*, const char*> accounts[] = {{"personal", "dropbox"},
                                                          {"business", "dropbox-empresa"}};
  for (const auto& [account, kind] : accounts) {
    auto it = info.value().find(account);
    if (it == info.value().end()) continue;
    std::string path = text_member(*it, "path");
    if (!path.empty()) d.offer(kind, path);
  }
}

// The "sync_dir" of the OneDrive client's configuration file: lines of
// `key = "value"`, "#" starting a comment, a leading "~" standing for the
// home folder. Missing file or key: nothing.
void offer_onedrive_config(Detection& d, const std::filesystem::path& home) {
  // A relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules ask, and ~/.config is
  // used.
  std::optional<std::string> xdg = d.env("XDG_CONFIG_HOME");
  std::filesystem::path config_dir = xdg && std::filesystem::path(*xdg).is_absolute()
                                         ? std::filesystem::path(*xdg)
                                         : home / ".config";
  Result<std::string> text = read_text_file(config_dir / "onedrive" / "config");
  if (!text.ok()) return;
  std::string_view rest = text.value();
  while (!rest.empty()) {
    size_t end = rest.find('\n');
    std::string line = trim_unicode_space(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (!line.starts_with("sync_dir")) continue;
    size_t eq = line.find('=');
    // The key is 8 bytes long and holds no "=", so eq is at least 8 and the subtraction cannot
    // wrap. Only blanks may stand between key and "=", so a line starting "sync_dir_old =" is
    // skipped.
    if (eq == std::string::npos || trim_unicode_space(line.substr(8, eq - 8)) != "") continue;
    std::string value = trim_unicode_space(line.substr(eq + 1));
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') return;
    value = value.substr(1, value.size() - 2);
    // With home /home/ana, "~/Nuvem" loses its "~" and becomes /home/ana/Nuvem.
    if (value == "~" || value.starts_with("~/")) value = home.string() + value.substr(1);
    d.offer("onedrive", value);
    return;
  }
}

std::vector<std::filesystem::path> default_mount_roots(const Detection& d) {
  std::vector<std::filesystem::path> roots;
  std::optional<std::string> user = d.env("USER");
  // A name with "/" would not stay one folder below the root: joining an absolute path even
  // replaces the left side.
  if (user && !user->empty() && user->find('/') == std::string::npos) {
    roots.push_back(std::filesystem::path("/media") / *user);
    roots.push_back(std::filesystem::path("/run/media") / *user);
  }
  roots.push_back("/mnt");
  return roots;
}

// The drives mounted under "root", by name.
std::vector<std::filesystem::path> mounted_drives(const std::filesystem::path& root) {
  std::vector<std::filesystem::path> drives;
  std::error_code ec;
  std::filesystem::directory_iterator it(root, ec);
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    // A separate error code: an entry whose type cannot be read is left out without ending the
    // walk, which stops on ec.
    std::error_code type_ec;
    if (it->is_directory(type_ec)) drives.push_back(it->path());
  }
  // Directory order is unspecified; sorting keeps the order of the offers steady from call to
  // call.
  std::sort(drives.begin(), drives.end());
  return drives;
}

}  // namespace

std::vector<CloudFolder> detect_cloud_folders(const CloudSources& sources) {
  Detection d(sources);
  d.offer_env("OneDriveConsumer", "onedrive");
  d.offer_env("OneDriveCommercial", "onedrive-empresa");
  d.offer_env("OneDrive", "onedrive");
  std::optional<std::string> home = d.env("HOME");
  // A HOME of "/" is cleaned to nothing and skips every source under the home folder.
  if (home && !clean_candidate(*home).empty()) {
    std::filesystem::path h = clean_candidate(*home);
    offer_onedrive_config(d, h);
    offer_dropbox_info(d, h);
    d.offer("onedrive", (h / "OneDrive").string());
    d.offer("dropbox", (h / "Dropbox").string());
    for (const char* name : {"Google Drive", "GoogleDrive", "My Drive", "Meu Drive"}) {
      d.offer("gdrive", (h / name).string());
    }
  }
  std::vector<std::filesystem::path> roots =
      sources.mount_roots ? *sources.mount_roots : default_mount_roots(d);
  for (const std::filesystem::path& root : roots) {
    for (const std::filesystem::path& drive : mounted_drives(root)) {
      d.offer("gdrive", (drive / "My Drive").string());
      d.offer("gdrive", (drive / "Meu Drive").string());
    }
  }
  return d.take();
}

Json cloud_folder_json(const CloudFolder& folder) {
  return Json{{"kind", folder.kind},
              {"label", folder.label},
              {"path", folder.path},
              {"running", folder.running}};
}

bool program_running(const std::string& name) {
  std::string want = lower_ascii(name);
  std::error_code ec;
  std::filesystem::directory_iterator it("/proc", ec);
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    std::string pid = it->path().filename().string();
    if (pid.empty() || !std::all_of(pid.begin(), pid.end(), ::isdigit)) continue;
    // "comm" is cut at 15 bytes; the first word of "cmdline" is whole.
    Result<std::string> comm = read_whole_file(it->path() / "comm");
    if (comm.ok() && lower_ascii(trim_unicode_space(comm.value())) == want) return true;
    // "google-drive-ocamlfuse" has 22 bytes and can never equal the cut name, so it is found here.
    // A process may end between the two reads; a failed read just moves on to the next one.
    Result<std::string> cmdline = read_whole_file(it->path() / "cmdline");
    if (!cmdline.ok()) continue;
    std::string argv0 = cmdline.value().substr(0, cmdline.value().find('\0'));
    if (lower_ascii(std::filesystem::path(argv0).filename().string()) == want) return true;
  }
  return false;
}

}  // namespace pdv
