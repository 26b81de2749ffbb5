// Putting a verified program file in place of the running executable, with
// the previous one kept beside it, and starting the new one after an
// install, or the previous one again when the new one does not start.
#ifndef PDV_UPDATE_UPDATE_REPLACE_H_
#define PDV_UPDATE_UPDATE_REPLACE_H_

#include <filesystem>
#include <string>
#include <string_view>

#include "util/result.h"

namespace pdv {

// This process's executable, as the system names it.
Result<std::filesystem::path> own_executable();

// Where the program that an install replaced is kept: "executable" with
// ".previous" after its name.
std::filesystem::path previous_program_path(const std::filesystem::path& executable);

// Installs "bytes" as the program at "executable": refuses them unless they
// are a program for this computer (check_program_header) that, written to a
// new file beside it (mode 0755, flushed to disk), starts and says it is
// "version" within "timeout_ms"; then keeps the running program at
// previous_program_path and renames the new file over "executable", so the
// path holds either the old program or the whole new one. Any failure
// removes the new file and leaves "executable" as it was; a refusal of the
// file ends with "; nada foi instalado.".
// REQUIRES: "bytes" passed the signature check.
Status install_program(const std::filesystem::path& executable, std::string_view bytes,
                       const std::string& version, int timeout_ms);

// Runs "program" with "argv" in this process's place. Returns only when it
// could not be started, with the system's reason.
Status start_program(const std::filesystem::path& program, char** argv);

// Renames the previous program (previous_program_path) back over
// "executable", once it has shown to be a program of this computer that
// starts and tells a version (check_program_header, check_program_starts).
// A file that is not is never renamed over the program, which then stays
// as it is; fails with "o programa anterior não serve: <why>" or the
// system's reason for a failed rename.
Status put_previous_program_back(const std::filesystem::path& executable);

// Starts the freshly installed program at "executable" with "argv" (less
// "--automation": a driver's session belongs to the process it started)
// and watches its first start: returns Ok once it has drawn its window
// with the store open (first_start_shown in "data_dir"), or has ended by
// itself with code 0; this process then ends. When it does not pass its
// self-check, cannot be started or ends otherwise before, the previous program is put back at that path and started in
// this process's place; what happened is written to the error log of
// "data_dir" (kind "update"), noted there for the next window
// (note_put_back) and written to standard error. Without "data_dir" the
// new program runs in this process's place, unwatched. Returns an error
// only when neither could be started.
Status start_updated_program(const std::filesystem::path& executable, char** argv,
                             const std::filesystem::path& data_dir);

}  // namespace pdv

#endif  // PDV_UPDATE_UPDATE_REPLACE_H_
