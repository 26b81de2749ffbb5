// Opening a customer's chat with a prepared message in the default browser.
#ifndef PDV_COMMANDS_CHAT_COMMANDS_H_
#define PDV_COMMANDS_CHAT_COMMANDS_H_

#include <string>
#include <string_view>

#include "util/json.h"
#include "util/result.h"

namespace pdv {

// The chat number of "phone": its ASCII digits; 12 or 13 digits starting
// with "55" stay as they are, otherwise leading zeros are dropped and 10 or
// 11 digits get the country code "55" in front. Any other count fails with
// "Número de WhatsApp inválido. Use DDD + número, por exemplo (11) 99999-8888."
Result<std::string> chat_number(std::string_view phone);

// "text" without control characters (below U+0020 but the line feed, and
// U+007F to U+009F), cut to 1500 characters, then trimmed.
std::string chat_message(std::string_view text);

// The click-to-chat link of "number" with "message" as its text.
std::string chat_link(std::string_view number, std::string_view message);

// open_customer_chat: opens the chat link of "phone" with "text" in the
// default browser and answers null; nothing is sent by the program. Fails
// with chat_number's text or "Não foi possível abrir o navegador: {}".
Result<Json> open_customer_chat(std::string_view phone, std::string_view text);

}  // namespace pdv

#endif  // PDV_COMMANDS_CHAT_COMMANDS_H_
