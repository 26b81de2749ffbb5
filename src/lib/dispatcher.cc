#include "lib/dispatcher.h"

#include <cstring>
#include <exception>
#include <memory>

#include "platform/platform.h"
#include "telemetry/error_log.h"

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

// Bodies do not throw; a stray exception (from a library) fails that one
// command: it goes to the error log as a command error (the process goes
// on, so it is no panic), and the page still gets an answer instead of
// waiting forever.
Result<Json> Dispatcher::stray_exception(const CommandSpec& spec, const char* what) {
  std::string text = "Erro interno: " + std::string(spec.name);
  Result<std::filesystem::path> data = ctx_.app.data_dir();
  if (data.ok()) log_error(error_log_path(data.value()), kCommandErrorKind, text + ": " + what);
  return Error::Internal(text);
}

Result<Json> Dispatcher::run(const CommandSpec& spec, Json args) {
  try {
    Result<Args> decoded = decode_args(spec, std::move(args));
    if (!decoded.ok()) return decoded.error();
    return spec.body(ctx_, decoded.value());
  } catch (const std::exception& e) {
    return stray_exception(spec, e.what());
  } catch (...) {
    return stray_exception(spec, "exceção desconhecida");
  }
}

// What a command left for after its answer; nothing waits for it, so a
// stray exception only goes to the error log.
void Dispatcher::run_after_answer(const CommandSpec& spec) {
  try {
    spec.after_answer(ctx_);
  } catch (const std::exception& e) {
    (void)stray_exception(spec, e.what());
  } catch (...) {
    (void)stray_exception(spec, "exceção desconhecida");
  }
}

bool Dispatcher::dispatch_command(CommandCall call) {
  const CommandSpec* spec = find(call.name);
  if (spec == nullptr) return false;
  if (spec->mode == CommandMode::kSync) {
    call.reply(run(*spec, std::move(call.args)));
    if (spec->after_answer != nullptr) run_after_answer(*spec);
    return true;
  }
  auto shared = std::make_shared<CommandCall>(std::move(call));
  WorkerPool& lane = spec->mode == CommandMode::kOrdered ? ordered_ : pool_;
  lane.post([this, spec, shared] { shared->reply(run(*spec, std::move(shared->args))); });
  return true;
}

}  // namespace pdv
