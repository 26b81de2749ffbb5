/*
 * Saves page text as a file in the data folder's "exports", for callers with a session. The name
 * is filtered through GLib's Unicode tables before it joins the path, and the answer is the full
 * path actually written, which can differ from the name asked for.
 */
#include "commands/export_commands.h"

#include <glib.h>

#include "auth/session.h"
#include "util/files.h"
#include "util/platform.h"

namespace pdv {

std::string clean_export_name(std::string_view name) {
  std::string out;
  const char* p = name.data();
  const char* end = p + name.size();
  while (p < end) {
    // The page's texts arrive as valid UTF-8; a broken sequence is dropped
    // byte by byte.
    gunichar c = g_utf8_get_char_validated(p, end - p);
    // GLib returns -1 for an invalid sequence and -2 for one cut off by the end of the input;
    // neither is a character to classify.
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
      ++p;
      continue;
    }
    // The sequence was validated within the bytes left, so this step cannot pass the end.
    const char* next = g_utf8_next_char(p);
    // Copies the original bytes, so a kept character needs no encoding again.
    if (g_unichar_isalnum(c) || c == '-' || c == '.' || c == '_') out.append(p, next);
    p = next;
  }
  return out.empty() ? "export.txt" : out;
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
