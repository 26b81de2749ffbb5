/*
 * Hands a support message to the default browser: chat_message prepares the text, chat_link builds
 * the address, and a failed opening is returned to the caller.
 */
#include "health/support_chat.h"

#include "counter/customer_chat.h"
#include "util/browser.h"

#ifndef PDV_SUPPORT_CHAT_NUMBER
#define PDV_SUPPORT_CHAT_NUMBER "551140040000"
#endif

namespace pdv {

std::string_view support_chat_number() { return PDV_SUPPORT_CHAT_NUMBER; }

Result<Json> open_support_chat(std::string_view text) {
  Status opened =
      open_in_browser(chat_link(support_chat_number(), chat_message(text, kSupportMessageChars)));
  if (!opened.ok()) return opened.error();
  return Json(nullptr);
}

}  // namespace pdv
