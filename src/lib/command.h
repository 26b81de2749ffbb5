// What a command body receives and how a command is described in the table.
#ifndef PDV_LIB_COMMAND_H_
#define PDV_LIB_COMMAND_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "json/json.h"
#include "util/result.h"

namespace pdv {

class AuthState;
class Db;
class ExtBackupState;
class Platform;

// The injected states: never sent by the page, filled by the dispatcher.
struct CommandContext {
  Platform& app;
  Db& db;
  AuthState& auth;
  ExtBackupState& ext;
};

enum class ArgKind {
  kText,      // a JSON string
  kOptText,   // a JSON string, null or absent (the last two: none)
  kBool,      // JSON true or false
  kOptBool,   // JSON true or false, null or absent (the last two: false)
  kBytes,     // a JSON array of integers 0 to 255
};

struct ArgSpec {
  const char* key;
  ArgKind kind;
};

using ArgValue =
    std::variant<std::string, std::optional<std::string>, bool, std::vector<uint8_t>>;

// The page arguments of one call, each read by its key as the table
// declares it.
class Args {
 public:
  Args(std::vector<std::string_view> keys, std::vector<ArgValue> values)
      : keys_(std::move(keys)), values_(std::move(values)) {}
  const std::string& text(std::string_view key) const { return std::get<std::string>(at(key)); }
  const std::optional<std::string>& opt_text(std::string_view key) const {
    return std::get<std::optional<std::string>>(at(key));
  }
  bool flag(std::string_view key) const { return std::get<bool>(at(key)); }
  const std::vector<uint8_t>& bytes(std::string_view key) const {
    return std::get<std::vector<uint8_t>>(at(key));
  }

 private:
  // REQUIRES: "key" is one of the command's declared arguments.
  const ArgValue& at(std::string_view key) const;

  std::vector<std::string_view> keys_;
  std::vector<ArgValue> values_;
};

// kSync runs on the calling thread; kAsync on a worker of the pool;
// kOrdered off the calling thread too, but one at a time in the order of
// the calls (print jobs must reach a printer in the order they were sent).
enum class CommandMode { kSync, kAsync, kOrdered };

using CommandBody = Result<Json> (*)(CommandContext& ctx, const Args& args);
// Work a command leaves for after its answer is on its way to the page.
using CommandAfter = void (*)(CommandContext& ctx);

struct CommandSpec {
  std::string_view name;
  CommandMode mode;
  std::vector<ArgSpec> args;
  CommandBody body;
  // The body's text answer is itself a JSON document (the whole business
  // document): the page gets the value it stands for, read once on its
  // side, instead of a text to read again.
  bool answers_json_text = false;
  // For a kSync command: run on the same thread once the answer has gone,
  // before the next call of that thread, so the page does not wait for it.
  CommandAfter after_answer = nullptr;
};

// Decodes the page arguments of "spec" from "args" (a JSON object), in the
// declared order. The first missing or ill-typed one fails with
// "invalid args `{key}` for command `{name}`: {decoder text}". Texts are
// moved out of "args".
Result<Args> decode_args(const CommandSpec& spec, Json args);

}  // namespace pdv

#endif  // PDV_LIB_COMMAND_H_
