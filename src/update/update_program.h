// Whether a downloaded file is a program this computer can run: an ELF
// executable of this machine's kind that starts and tells its version.
#ifndef PDV_UPDATE_UPDATE_PROGRAM_H_
#define PDV_UPDATE_UPDATE_PROGRAM_H_

#include <filesystem>
#include <string>
#include <string_view>

#include "util/result.h"

namespace pdv {

// The option that makes the program print its version and end at once,
// before it opens anything.
inline constexpr char kSelfCheckFlag[] = "--self-check";
// How long the self-check of a new program may take.
inline constexpr int kSelfCheckTimeoutMs = 5000;

// Refuses, with "o arquivo baixado não é um programa para este computador",
// bytes that do not begin with the ELF header of an executable (plain or
// position-independent) for this machine: its word size, byte order and
// architecture.
Status check_program_header(std::string_view bytes);

// Runs "program --self-check" without input and waits at most "timeout_ms"
// for it to end. It passes when it ends with code 0 having printed a
// version on its first line, equal to "version" unless that is empty.
// Fails with a Portuguese text that says what went wrong ("o programa
// baixado não iniciou no teste", "... não terminou o teste a tempo", "...
// diz ser a versão X, não a Y"); a program still running at the limit is
// killed.
Status check_program_starts(const std::filesystem::path& program, const std::string& version,
                            int timeout_ms);

}  // namespace pdv

#endif  // PDV_UPDATE_UPDATE_PROGRAM_H_
