// dispatch_command: finds a command by name, decodes its arguments, runs it
// on the calling thread or on the worker pool, and answers once.
//
// Threads: a synchronous body runs on the caller's thread (the shell's
// command thread), an asynchronous one on a worker; the answer sink is
// called on that thread and gets plain JSON, never a GTK or WebKit object.
#ifndef PDV_LIB_DISPATCHER_H_
#define PDV_LIB_DISPATCHER_H_

#include <functional>
#include <string>
#include <vector>

#include "json/json.h"
#include "lib/command.h"
#include "lib/worker_pool.h"
#include "util/result.h"

namespace pdv {

// One call as the shell hands it over. Neither the arguments nor the answer
// are ever written to a log: they carry PINs and recovery keys.
struct CommandCall {
  std::string name;
  Json args = Json::object();
  // Label of the window the call came from ("main", "customer", or "" for
  // tools).
  std::string window;
  // Called exactly once with the value or the error text; for an
  // asynchronous command, on a worker thread.
  std::function<void(Result<Json>)> reply;
};

// "Command {name} not found".
std::string command_not_found_text(const std::string& name);

class Dispatcher {
 public:
  Dispatcher(CommandContext ctx, const std::vector<CommandSpec>& table, WorkerPool& pool)
      : ctx_(ctx), table_(table), pool_(pool) {}
  Dispatcher(const Dispatcher&) = delete;
  Dispatcher& operator=(const Dispatcher&) = delete;

  // False (and no reply) when no command has that name. A synchronous
  // command has answered when this returns; an asynchronous or ordered one
  // answers later from a worker.
  bool dispatch_command(CommandCall call);

  // The spec of "name", or null.
  const CommandSpec* find(const std::string& name) const;

 private:
  Result<Json> run(const CommandSpec& spec, Json args);
  Result<Json> stray_exception(const CommandSpec& spec, const char* what);
  void run_after_answer(const CommandSpec& spec);

  CommandContext ctx_;
  const std::vector<CommandSpec>& table_;
  WorkerPool& pool_;
  // The one thread of the ordered commands; last, so that it finishes
  // what is queued while the rest is still there.
  WorkerPool ordered_{1};
};

}  // namespace pdv

#endif  // PDV_LIB_DISPATCHER_H_
