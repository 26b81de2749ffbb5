// One message from a page: a small JSON header, a line break, and the
// payload as JSON text (the arguments of a command, an event's payload), or
// a command's one text argument itself.
#ifndef PDV_SHELL_BRIDGE_MESSAGE_H_
#define PDV_SHELL_BRIDGE_MESSAGE_H_

#include <memory>
#include <string>
#include <utility>
#include <string_view>

#include "json/json.h"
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

// The arguments of a call: an object holding its one text argument as
// sent when "m" names one, else the payload read as JSON (an empty payload
// is no arguments).
Result<Json> command_args(const BridgeMessage& m);

// A command's answer made ready off the main loop, so that the main loop
// only hands it to the page.
// A sealed memory file's descriptor, closed unless handed on.
class SealedFile {
 public:
  explicit SealedFile(int fd) : fd_(fd) {}
  SealedFile(const SealedFile&) = delete;
  SealedFile& operator=(const SealedFile&) = delete;
  ~SealedFile();
  // The descriptor, now the caller's; -1 once taken.
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

struct BridgeAnswer {
  bool ok = false;
  bool is_string = false;  // "text" is the string value itself
  std::string text;        // JSON text of the value, a string value, or the error text
  // Instead of "text": the file that holds it, followed by a NUL.
  std::shared_ptr<SealedFile> sealed;
};

// The answer for "r". A string value stays as it is unless
// "strings_as_json" asks for its JSON text too; with "json_text" too, a
// non-empty string value is taken as JSON text already and passed as it is.
BridgeAnswer make_answer(Result<Json> r, bool strings_as_json, bool json_text = false);

// The longest answer that goes to the page as one JavaScript value (the
// way without sealed files): JavaScriptCore's longest string.
inline constexpr size_t kLongestPageValue = 0x7fffffff;

// The error text for an answer of "bytes" that cannot reach the page:
// "Resposta grande demais para a página: <n> MB." Empty when it can.
std::string too_long_for_page(size_t bytes, size_t limit = kLongestPageValue);

// Text of a message that is not a string.
inline constexpr char kNotTextMessage[] = "Mensagem inválida: só texto atravessa o canal.";

// Text of a sealed-text message that is not a command call.
inline constexpr char kNotInvokeText[] = "Mensagem inválida: só chamadas de comando vão por arquivo.";

}  // namespace pdv

#endif  // PDV_SHELL_BRIDGE_MESSAGE_H_
