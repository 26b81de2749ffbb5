// The list of host commands: name, mode, page arguments and body.
#ifndef PDV_LIB_COMMAND_TABLE_H_
#define PDV_LIB_COMMAND_TABLE_H_

#include <vector>

#include "lib/command.h"

namespace pdv {

const std::vector<CommandSpec>& command_table();

}  // namespace pdv

#endif  // PDV_LIB_COMMAND_TABLE_H_
