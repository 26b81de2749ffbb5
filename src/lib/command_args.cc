/*
 * Turns the JSON object a page sends into the typed values a command declares. decode_args walks
 * the declared arguments in order, finds each by key and passes it to decode_one, which checks the
 * type and extracts the value. The first failure ends the walk and is wrapped with the names of
 * the argument and the command. Success gives an Args whose two lists run in step, which Args::at
 * relies on when a command body looks up a value.
 */
#include <cassert>
#include <cstdlib>
#include <string>

#include "lib/command.h"

namespace pdv {
namespace {

// How the decoder names a JSON value it did not expect.
std::string unexpected(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "integer `" + v.dump() + "`";
    case Json::value_t::number_float:
      return "floating point `" + v.dump() + "`";
    case Json::value_t::string:
      // By default dump throws on a string that is not valid UTF-8; the replace handler keeps this
      // error text from raising an error of its own.
      return "string " + v.dump(-1, ' ', false, Json::error_handler_t::replace);
    case Json::value_t::array:
      return "sequence";
    default:
      return "map";
  }
}

std::string invalid_type(const Json& v, const char* expected) {
  return "invalid type: " + unexpected(v) + ", expected " + expected;
}

Result<ArgValue> decode_bytes(const Json& v) {
  if (!v.is_array()) return Error::Invalid(invalid_type(v, "a sequence"));
  std::vector<uint8_t> out;
  out.reserve(v.size());
  for (const Json& item : v) {
    // The JSON parser stores non-negative integers as unsigned, so 255 passes, 256 and -1 get the
    // range message, and 1.0 or a string gets the type message.
    if (item.is_number_unsigned() && item.get<uint64_t>() <= 255) {
      out.push_back(static_cast<uint8_t>(item.get<uint64_t>()));
    } else if (item.is_number_integer() || item.is_number_unsigned()) {
      return Error::Invalid("invalid value: integer `" + item.dump() + "`, expected u8");
    } else {
      return Error::Invalid(invalid_type(item, "u8"));
    }
  }
  return ArgValue(std::move(out));
}

// Texts are moved out of "v": a whole document is not copied again.
Result<ArgValue> decode_one(Json& v, ArgKind kind) {
  switch (kind) {
    case ArgKind::kText:
      if (!v.is_string()) return Error::Invalid(invalid_type(v, "a string"));
      return ArgValue(std::move(v.get_ref<std::string&>()));
    case ArgKind::kOptText:
      if (v.is_null()) return ArgValue(std::optional<std::string>());
      if (!v.is_string()) return Error::Invalid(invalid_type(v, "a string"));
      return ArgValue(std::optional<std::string>(std::move(v.get_ref<std::string&>())));
    case ArgKind::kBool:
      if (!v.is_boolean()) return Error::Invalid(invalid_type(v, "a boolean"));
      return ArgValue(v.get<bool>());
    case ArgKind::kOptBool:
      if (v.is_null()) return ArgValue(false);
      if (!v.is_boolean()) return Error::Invalid(invalid_type(v, "a boolean"));
      return ArgValue(v.get<bool>());
    case ArgKind::kBytes:
      return decode_bytes(v);
  }
  return Error::Internal("tipo de argumento desconhecido");
}

}  // namespace

const ArgValue& Args::at(std::string_view key) const {
  for (size_t i = 0; i < keys_.size(); ++i) {
    if (keys_[i] == key) return values_[i];
  }
  // With NDEBUG the assert disappears, so the abort is what stops a lookup that has no value to
  // return a reference to.
  assert(false && "argument not declared in the command table");
  std::abort();
}

Result<Args> decode_args(const CommandSpec& spec, Json args) {
  std::vector<std::string_view> keys;
  keys.reserve(spec.args.size());
  // The views point at the characters of the table's keys, which must therefore outlive the Args.
  for (const ArgSpec& arg : spec.args) keys.emplace_back(arg.key);
  std::vector<ArgValue> values;
  values.reserve(spec.args.size());
  for (const ArgSpec& arg : spec.args) {
    auto reject = [&](const std::string& why) {
      return Error::Invalid("invalid args `" + std::string(arg.key) + "` for command `" +
                            std::string(spec.name) + "`: " + why);
    };
    Json* found = nullptr;
    // Anything but an object counts as having no keys, so a command with no arguments, or only
    // optional ones, still decodes.
    if (args.is_object()) {
      auto it = args.find(arg.key);
      if (it != args.end()) found = &*it;
    }
    if (found == nullptr) {
      if (arg.kind == ArgKind::kOptText) {
        values.emplace_back(std::optional<std::string>());
        continue;
      }
      if (arg.kind == ArgKind::kOptBool) {
        values.emplace_back(false);
        continue;
      }
      return reject("command " + std::string(spec.name) + " missing required key " + arg.key);
    }
    Result<ArgValue> value = decode_one(*found, arg.kind);
    if (!value.ok()) return reject(value.error().text());
    values.push_back(std::move(value).value());
  }
  return Args(std::move(keys), std::move(values));
}

}  // namespace pdv
