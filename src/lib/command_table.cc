#include "lib/command_table.h"

#include "auth/session_commands.h"
#include "lib/utility_commands.h"

namespace pdv {
namespace {

using enum ArgKind;
using enum CommandMode;

// Adapters from the dispatcher's uniform signature to each body's own.
Result<Json> logout_cmd(CommandContext& ctx, const Args&) { return logout(ctx.auth); }
Result<Json> session_user_cmd(CommandContext& ctx, const Args&) {
  return session_user(ctx.auth);
}

}  // namespace

const std::vector<CommandSpec>& command_table() {
  static const std::vector<CommandSpec> table = {
      {"logout", kSync, {}, logout_cmd},
      {"session_user", kSync, {}, session_user_cmd},
      {"net_status", kAsync, {}, net_status},
      {"app_info", kSync, {}, app_info},
  };
  return table;
}

}  // namespace pdv
