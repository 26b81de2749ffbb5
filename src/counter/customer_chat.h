// Opening a chat with a customer: the click-to-chat link with a prepared
// message, handed to the default browser. Nothing is sent by the program.
#ifndef PDV_COUNTER_CUSTOMER_CHAT_H_
#define PDV_COUNTER_CUSTOMER_CHAT_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "json/json.h"
#include "util/result.h"

namespace pdv {

// The chat service's address; the link is "{base}/{number}?text={message}".
inline constexpr char kChatBase[] = "https://wa.me";

// The international number for "phone": its ASCII digits; 12 or 13 digits
// starting with "55" are kept, otherwise leading zeros are dropped and 10 or
// 11 digits get "55" in front. Any other count is refused with
// "Número de WhatsApp inválido. Use DDD + número, por exemplo (11) 99999-8888."
Result<std::string> chat_number(std::string_view phone);

// How many characters of a prepared message are kept.
inline constexpr size_t kCustomerMessageChars = 1500;

// "text" without control characters (below U+0020 except the line feed,
// and U+007F to U+009F), cut to its first "max_chars" kept characters,
// then trimmed.
std::string chat_message(std::string_view text, size_t max_chars = kCustomerMessageChars);

// The link for "number" and "message" (both already cleaned).
std::string chat_link(std::string_view number, std::string_view message);

// Builds the link from "phone" and "text" and opens it in the default
// browser; null on success. No session needed.
Result<Json> open_customer_chat(std::string_view phone, std::string_view text);

}  // namespace pdv

#endif  // PDV_COUNTER_CUSTOMER_CHAT_H_
