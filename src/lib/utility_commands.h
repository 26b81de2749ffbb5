// app_info and net_status, and the browser helper of the chat links.
#ifndef PDV_LIB_UTILITY_COMMANDS_H_
#define PDV_LIB_UTILITY_COMMANDS_H_

#include <string>
#include <vector>

#include "json/json.h"
#include "lib/command.h"
#include "util/result.h"

namespace pdv {

// {"name": "PDV Tarvo", "version": "0.2.13"}.
Result<Json> app_info(CommandContext& ctx, const Args& args);

// True when one of the platform's probe addresses accepts a TCP
// connection within 1.5 s; they are tried one after the other, in order.
Result<Json> net_status(CommandContext& ctx, const Args& args);

}  // namespace pdv

#endif  // PDV_LIB_UTILITY_COMMANDS_H_
