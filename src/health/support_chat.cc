#include "health/support_chat.h"

#include "counter/customer_chat.h"
#include "util/browser.h"

namespace pdv {

Result<Json> open_support_chat(std::string_view text) {
  Status opened = open_in_browser(chat_link(kSupportChatNumber, chat_message(text, kSupportMessageChars)));
  if (!opened.ok()) return opened.error();
  return Json(nullptr);
}

}  // namespace pdv
