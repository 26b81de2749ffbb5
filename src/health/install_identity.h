// Identifiers sent with error reports: one for this installation of the
// program, one for this computer.
#ifndef PDV_HEALTH_INSTALL_IDENTITY_H_
#define PDV_HEALTH_INSTALL_IDENTITY_H_

#include <filesystem>
#include <string>

#include "util/result.h"

namespace pdv {

// 32 hex digits kept in "data_dir"/install-id, drawn from the system's
// random source the first time. Fails with the system's text when the file
// can be neither read nor written.
Result<std::string> installation_id(const std::filesystem::path& data_dir);

// The computer's identifier from "machine_id_file" (systemd's
// /etc/machine-id), never sent as it is: 32 hex digits of a hash of it with
// the program's name. Fails with "computador não identificado".
Result<std::string> machine_identifier(const std::filesystem::path& machine_id_file);

inline constexpr char kMachineIdFile[] = "/etc/machine-id";

}  // namespace pdv

#endif  // PDV_HEALTH_INSTALL_IDENTITY_H_
