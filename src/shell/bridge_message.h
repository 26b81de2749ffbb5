// One message from a page: a small JSON header, a line break, and the
// payload as JSON text (the arguments of a command, an event's payload), or
// a command's one text argument itself.
#ifndef PDV_SHELL_BRIDGE_MESSAGE_H_
#define PDV_SHELL_BRIDGE_MESSAGE_H_

#include <string>
#include <string_view>

#include "util/json.h"
#include "util/result.h"

namespace pdv {

struct BridgeMessage {
  std::string op;      // "invoke", "emit", "emitTo", "listen", "unlisten", "window.*"
  std::string name;    // command name (invoke)
  std::string event;   // event name (emit, emitTo, listen)
  std::string target;  // window label (emitTo)
  int64_t id = 0;      // listener id (unlisten)
  // When set (invoke), the payload is not JSON but the text of the one
  // argument of this name, as it is.
  std::string text_arg;
  // Points into the text given to parse_bridge_message.
  std::string_view payload;
};

// Splits and checks "text". The header must be a JSON object with a text
// "op"; the payload is left unparsed.
Result<BridgeMessage> parse_bridge_message(std::string_view text);

// "payload" as JSON text fit to hand to another page: parsed and written
// again, so it cannot carry anything but one JSON value. Empty is null.
Result<std::string> clean_payload(std::string_view payload);

// Text of a message that is not a string.
inline constexpr char kNotTextMessage[] = "Mensagem inválida: só texto atravessa o canal.";

}  // namespace pdv

#endif  // PDV_SHELL_BRIDGE_MESSAGE_H_
