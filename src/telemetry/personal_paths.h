// What ties a path in an error report to a person: the data folder's own
// path and the names of this computer's user, and their scrubbing.
#ifndef PDV_TELEMETRY_PERSONAL_PATHS_H_
#define PDV_TELEMETRY_PERSONAL_PATHS_H_

#include <filesystem>
#include <string>
#include <vector>

namespace pdv {

struct PersonalPaths {
  // The data folder as the program names it, and its resolved form.
  std::vector<std::u32string> data_dirs;
  // The account's login name, $USER, $LOGNAME and the last part of $HOME.
  std::vector<std::u32string> user_names;
};

// The personal paths of this process for the data folder "data_dir".
PersonalPaths personal_paths_of(const std::filesystem::path& data_dir);

// Every occurrence of a data folder path of "personal" becomes "<dados>".
std::u32string hide_data_dirs(const std::u32string& text, const PersonalPaths& personal);

// The folder name after "\users\" (any letter case), "/home/" and "/media/"
// (so also "/run/media/") becomes "<u>", up to the next "\", "/", quote or
// the end; so does every other path part that is one of the user names
// (a part next to a "/" or "\").
std::u32string hide_user_folders(const std::u32string& text, const PersonalPaths& personal);

}  // namespace pdv

#endif  // PDV_TELEMETRY_PERSONAL_PATHS_H_
