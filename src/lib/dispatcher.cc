#include "lib/dispatcher.h"

#include <cstring>
#include <memory>

namespace pdv {

std::string command_not_found_text(const std::string& name) {
  return "Command " + name + " not found";
}

const CommandSpec* Dispatcher::find(const std::string& name) const {
  for (const CommandSpec& spec : table_) {
    if (spec.name.size() == name.size() &&
        std::memcmp(spec.name.data(), name.data(), name.size()) == 0) {
      return &spec;
    }
  }
  return nullptr;
}

Result<Json> Dispatcher::run(const CommandSpec& spec, const Json& args) {
  try {
    Result<Args> decoded = decode_args(spec, args);
    if (!decoded.ok()) return decoded.error();
    return spec.body(ctx_, decoded.value());
  } catch (...) {
    // Bodies do not throw; a stray exception (from a library) still gets an
    // answer instead of leaving the page waiting.
    return Error::Internal("Erro interno: " + std::string(spec.name));
  }
}

bool Dispatcher::dispatch_command(CommandCall call) {
  const CommandSpec* spec = find(call.name);
  if (spec == nullptr) return false;
  if (spec->mode == CommandMode::kSync) {
    call.reply(run(*spec, call.args));
    return true;
  }
  auto shared = std::make_shared<CommandCall>(std::move(call));
  pool_.post([this, spec, shared] { shared->reply(run(*spec, shared->args)); });
  return true;
}

}  // namespace pdv
