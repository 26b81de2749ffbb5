/*
 * Builds a click-to-chat link from a typed phone number and a message, and hands it to the
 * browser. open_customer_chat settles the number first, so a refused phone opens nothing.
 */
#include "commands/chat_commands.h"

#include "util/browser.h"
#include "util/percent_encode.h"
#include "util/text_trim.h"
#include "util/unicode_text.h"

namespace pdv {
namespace {

// The chat service's click-to-chat address.
constexpr char kChatBase[] = "https://wa.me";
constexpr size_t kMaxMessageChars = 1500;

bool is_control(char32_t c) { return (c < 0x20 && c != U'\n') || (c >= 0x7F && c <= 0x9F); }

}  // namespace

Result<std::string> chat_number(std::string_view phone) {
  std::string digits;
  for (char c : phone) {
    if (c >= '0' && c <= '9') digits.push_back(c);
  }
  // "+55 (11) 99999-8888" gives 13 digits starting with 55 and passes unchanged. The length test
  // matters because 55 can also be an area code: "(55) 99999-8888" has 11 digits and still gets
  // the prefix.
  if ((digits.size() == 12 || digits.size() == 13) && digits.rfind("55", 0) == 0) return digits;
  size_t first = digits.find_first_not_of('0');
  // Empty or all-zero input leaves nothing here and is refused below.
  std::string rest = first == std::string::npos ? "" : digits.substr(first);
  if (rest.size() == 10 || rest.size() == 11) return "55" + rest;
  return Error::Invalid(
      "Número de WhatsApp inválido. Use DDD + número, por exemplo (11) 99999-8888.");
}

std::string chat_message(std::string_view text) {
  std::u32string kept;
  for (char32_t c : utf8_to_code_points(text)) {
    // Counts kept characters, so dropped controls use up none of the limit; the later trim can
    // only shorten the text.
    if (kept.size() == kMaxMessageChars) break;
    if (!is_control(c)) kept.push_back(c);
  }
  return trim_unicode_space(code_points_to_utf8(kept));
}

std::string chat_link(std::string_view number, std::string_view message) {
  return std::string(kChatBase) + "/" + std::string(number) + "?text=" + percent_encode(message);
}

Result<Json> open_customer_chat(std::string_view phone, std::string_view text) {
  Result<std::string> number = chat_number(phone);
  if (!number.ok()) return number.error();
  Status opened = open_in_browser(chat_link(number.value(), chat_message(text)));
  if (!opened.ok()) return opened.error();
  return Json(nullptr);
}

}  // namespace pdv
