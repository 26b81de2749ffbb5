/*
 * Turns text handed over by the page into a file under "exports" in the data folder. save_text
 * checks the session before it touches the disk, makes the folder, then writes under the name that
 * clean_export_name leaves, and the first step that fails ends the call.
 */
#include "catalog/export_commands.h"

#include "auth/session.h"
#include "json/unicode_text.h"
#include "platform/platform.h"
#include "util/files.h"

namespace pdv {

std::string clean_export_name(std::string_view name) {
  std::u32string kept;
  for (char32_t c : utf8_to_code_points(name)) {
    // A byte that was not UTF-8 decodes to U+FFFD, which is no letter.
    if (is_letter_or_digit(c) || c == U'-' || c == U'.' || c == U'_') kept.push_back(c);
  }
  // Without a fallback, an empty name would make the path point at the folder itself.
  return kept.empty() ? "export.txt" : code_points_to_utf8(kept);
}

Result<Json> save_text(Platform& app, AuthState& auth, std::string_view name,
                       std::string_view content) {
  Result<SessionUser> user = require_session(auth);
  if (!user.ok()) return user.error();
  Result<std::filesystem::path> data = app.data_dir();
  if (!data.ok()) return data.error();
  std::filesystem::path folder = data.value() / "exports";
  Status made = make_private_dirs(folder);
  if (!made.ok()) return made.error();
  std::filesystem::path file = folder / clean_export_name(name);
  Status written = write_file_atomically(file, content);
  if (!written.ok()) return written.error();
  return Json(file.string());
}

}  // namespace pdv
