/*
 * Prepares a phone number and a message for a click-to-chat link and opens it in the browser. The
 * message is walked as UTF-8 sequences and copied byte for byte, with is_dropped deciding on each
 * one. A number that cannot be settled ends the call before the browser is involved.
 */
#include "counter/customer_chat.h"

#include "net/percent_encode.h"
#include "util/browser.h"
#include "util/text_trim.h"
#include "util/utf8.h"

namespace pdv {
namespace {

// U+0080 to U+009F are written C2 80 .. C2 9F.
bool is_c1_control(std::string_view seq) {
  // In well-formed UTF-8 the second byte is at least 0x80, so only the upper bound needs a test.
  // C2 A0, the no-break space, is kept.
  return seq.size() == 2 && static_cast<unsigned char>(seq[0]) == 0xC2 &&
         static_cast<unsigned char>(seq[1]) <= 0x9F;
}

bool is_dropped(std::string_view seq) {
  if (seq.size() == 1) {
    unsigned char c = static_cast<unsigned char>(seq[0]);
    return (c < 0x20 && c != '\n') || c == 0x7F;
  }
  return is_c1_control(seq);
}

}  // namespace

Result<std::string> chat_number(std::string_view phone) {
  std::string digits;
  for (char c : phone) {
    if (c >= '0' && c <= '9') digits.push_back(c);
  }
  if ((digits.size() == 12 || digits.size() == 13) && digits.rfind("55", 0) == 0) return digits;
  size_t first = digits.find_first_not_of('0');
  // "011 99999-8888" has 12 digits but does not start with 55, so it loses its zero, becomes
  // 11999998888 and leaves as 5511999998888.
  std::string rest = first == std::string::npos ? "" : digits.substr(first);
  if (rest.size() == 10 || rest.size() == 11) return "55" + rest;
  return Error::Invalid(
      "Número de WhatsApp inválido. Use DDD + número, por exemplo (11) 99999-8888.");
}

std::string chat_message(std::string_view text, size_t max_chars) {
  std::string out;
  size_t chars = 0;
  for (size_t i = 0; i < text.size() && chars < max_chars;) {
    size_t n = utf8_char_length(text, i);
    std::string_view seq = text.substr(i, n);
    // Advances before the test below, since a dropped sequence would otherwise be read again
    // forever.
    i += n;
    if (is_dropped(seq)) continue;
    out.append(seq);
    // Counts only kept characters: with a limit of 2, "a", tab, "b", "c" gives "ab".
    ++chars;
  }
  return trim_unicode_space(out);
}

std::string chat_link(std::string_view number, std::string_view message) {
  // The message is encoded so that an "&" or "#" in it does not end the text parameter; the number
  // goes in as it is and must already be digits.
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
