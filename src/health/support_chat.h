// Opening the maker's support chat with a prepared message.
#ifndef PDV_HEALTH_SUPPORT_CHAT_H_
#define PDV_HEALTH_SUPPORT_CHAT_H_

#include <cstddef>
#include <string_view>

#include "json/json.h"
#include "util/result.h"

namespace pdv {

// The support chat's number, digits with the country code, as the build
// was given it (CMake cache PDV_SUPPORT_CHAT_NUMBER). Its default,
// 551140040000, is a placeholder that reaches no one.
std::string_view support_chat_number();

inline constexpr size_t kSupportMessageChars = 600;

// Opens the chat link for the support number with "text" (cleaned as a
// customer message, at most 600 characters) in the default browser; null
// on success. No session needed.
Result<Json> open_support_chat(std::string_view text);

}  // namespace pdv

#endif  // PDV_HEALTH_SUPPORT_CHAT_H_
