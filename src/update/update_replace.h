// Putting a verified program file in place of the running executable.
#ifndef PDV_UPDATE_UPDATE_REPLACE_H_
#define PDV_UPDATE_UPDATE_REPLACE_H_

#include <filesystem>
#include <string_view>

#include "util/result.h"

namespace pdv {

// This process's executable, as the system names it.
Result<std::filesystem::path> own_executable();

// Writes "bytes" to a new file beside "executable" (mode 0755), flushes it
// to disk, renames it over "executable" and flushes the folder, so the path
// holds either the old program or the whole new one. On failure the
// temporary file is removed and "executable" is untouched.
// REQUIRES: "bytes" passed the signature check.
Status replace_executable(const std::filesystem::path& executable, std::string_view bytes);

// Runs "program" with "argv" in this process's place. Returns only when it
// could not be started, with the system's reason.
Status start_program(const std::filesystem::path& program, char** argv);

}  // namespace pdv

#endif  // PDV_UPDATE_UPDATE_REPLACE_H_
