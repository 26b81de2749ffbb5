// Whole-file reads and writes, and folder creation, with the private modes
// the data folder needs (its files hold PIN hashes).
#ifndef PDV_UTIL_FILES_H_
#define PDV_UTIL_FILES_H_

#include <filesystem>
#include <string>
#include <string_view>

#include "util/error_text.h"
#include "util/result.h"

namespace pdv {

// Creates "dir" and any missing parents with mode 0700. Fails with the
// operating system's text (for example when a file stands in the way).
Status make_private_dirs(const std::filesystem::path& dir);

// Writes "content" whole to "path", created with mode 0600 when missing.
Status write_whole_file(const std::filesystem::path& path, std::string_view content);

// Writes "content" to "{path}.tmp", flushes it to disk and renames it over
// "path", so a reader never sees a half-written file.
Status write_file_atomically(const std::filesystem::path& path, std::string_view content);

// Flushes the file's data to the device, so that a rename that follows
// never gives a final name to data still in a cache.
Status flush_file(const std::filesystem::path& path);

// Best effort: makes the renames and removals in "dir" durable.
void flush_folder(const std::filesystem::path& dir);

// Reads the whole file.
Result<std::string> read_whole_file(const std::filesystem::path& path);

// Reads the whole file as UTF-8 text; a file that is not well-formed UTF-8
// fails with kNotUtf8Text.
Result<std::string> read_text_file(const std::filesystem::path& path);

inline constexpr char kNotUtf8Text[] = "o arquivo não contém texto UTF-8 válido";

}  // namespace pdv

#endif  // PDV_UTIL_FILES_H_
