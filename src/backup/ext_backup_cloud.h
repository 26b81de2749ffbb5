// The folders of cloud sync clients (OneDrive, Dropbox, Google Drive) found
// on this computer, offered as external backup folders.
#ifndef PDV_BACKUP_EXT_BACKUP_CLOUD_H_
#define PDV_BACKUP_EXT_BACKUP_CLOUD_H_

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "json/json.h"

namespace pdv {

struct CloudFolder {
  // "onedrive", "onedrive-empresa", "dropbox", "dropbox-empresa", "gdrive".
  std::string kind;
  // "OneDrive", "OneDrive (empresa)", "Dropbox", "Dropbox (empresa)",
  // "Google Drive".
  std::string label;
  // The folder as found: trimmed, without trailing separators.
  std::string path;
  // Whether the client program of the kind runs now.
  bool running = false;
};

// Where detection looks; the defaults are this computer's.
struct CloudSources {
  // An environment variable's value; none when unset.
  std::function<std::optional<std::string>(const char* name)> env = nullptr;
  // Folders whose sub-folders are mounted drives, searched for a Google
  // Drive "My Drive"; by default /media/$USER, /run/media/$USER and /mnt.
  std::optional<std::vector<std::filesystem::path>> mount_roots;
  // Whether a process of the program "name" runs; by default a look at
  // the process table.
  std::function<bool(const std::string& name)> running = nullptr;
};

// The cloud folders, in this order of sources: the variables
// OneDriveConsumer, OneDriveCommercial and OneDrive; the "sync_dir" of the
// OneDrive client's ~/.config/onedrive/config; the Dropbox client's
// ~/.dropbox/info.json ("/personal/path", "/business/path"); ~/OneDrive,
// ~/Dropbox, ~/Google Drive, ~/GoogleDrive, ~/My Drive, ~/Meu Drive; "My
// Drive" and "Meu Drive" on each mounted drive. A candidate is kept when,
// trimmed of white space and trailing "/" or "\", it is an existing folder
// not already found (the first source wins). Each client program is
// asked about at most once per call.
std::vector<CloudFolder> detect_cloud_folders(const CloudSources& sources = {});

// {"kind","label","path","running"}.
Json cloud_folder_json(const CloudFolder& folder);

// True when a process whose program name (case folded) is "name" runs.
bool program_running(const std::string& name);

}  // namespace pdv

#endif  // PDV_BACKUP_EXT_BACKUP_CLOUD_H_
