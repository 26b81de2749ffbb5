/*
 * Reads what a page sends and prepares what goes back to it. A message is split at its first line
 * break into a header, which is checked at once, and a payload, which is read later by
 * command_args or clean_payload. The payload is only a view, so the received text must stay alive
 * and unchanged until then. A command's result finally passes through make_answer, which decides
 * between plain text and JSON text.
 */
#include "shell/bridge_message.h"

#include <unistd.h>

#include "json/canonical_json.h"
#include "util/huge_pages.h"

namespace pdv {

Result<BridgeMessage> parse_bridge_message(std::string_view text) {
  size_t nl = text.find('\n');
  // Without a line break "nl" is npos, so the whole text is the header and the payload stays
  // empty.
  std::string_view head = text.substr(0, nl);
  Result<Json> header = parse_json(head, 4);
  if (!header.ok() || !header.value().is_object()) {
    return Error::Invalid("Mensagem inválida: cabeçalho ilegível.");
  }
  const Json& h = header.value();
  BridgeMessage m;
  m.op = text_member(h, "op");
  if (m.op.empty()) return Error::Invalid("Mensagem inválida: sem operação.");
  m.name = text_member(h, "name");
  m.event = text_member(h, "event");
  m.target = text_member(h, "target");
  m.text_arg = text_member(h, "text");
  auto id = h.find("id");
  // An id that is missing or not an integer leaves 0 instead of failing the message.
  if (id != h.end() && id->is_number_integer()) m.id = id->get<int64_t>();
  if (nl != std::string_view::npos) m.payload = text.substr(nl + 1);
  return m;
}

Result<std::string> clean_payload(std::string_view payload) {
  if (payload.empty()) return std::string("null");
  Result<Json> value = parse_json(payload);
  if (!value.ok()) return value.error();
  return canonical_text(value.value());
}

Result<Json> command_args(const BridgeMessage& m) {
  if (!m.text_arg.empty()) {
    // A whole document is copied here: into fresh memory that huge pages
    // fill at a fraction of the cost of its 4 KiB faults.
    std::string text;
    text.reserve(m.payload.size());
    // The hint has to come between reserving, which fixes the buffer's address, and appending,
    // which first writes the text into its pages.
    prefer_huge_pages(text.data(), text.capacity());
    text.append(m.payload);
    Json args = Json::object();
    args[m.text_arg] = std::move(text);
    return args;
  }
  if (m.payload.empty()) return Json::object();
  // When this first reader gives no value, the general parser reads the same payload, and any
  // error comes from there.
  std::optional<Json> texts = parse_text_object(m.payload);
  if (texts) return std::move(*texts);
  return parse_json(m.payload);
}

SealedFile::~SealedFile() {
  if (fd_ >= 0) close(fd_);
}

BridgeAnswer make_answer(Result<Json> r, bool strings_as_json, bool json_text) {
  BridgeAnswer a;
  a.ok = r.ok();
  if (!a.ok) {
    a.text = r.error().text();
  } else if (strings_as_json && json_text && r.value().is_string() &&
             !r.value().get_ref<const std::string&>().empty()) {
    a.text = std::move(r.value().get_ref<std::string&>());
  } else if (r.value().is_string() && !strings_as_json) {
    a.is_string = true;
    a.text = std::move(r.value().get_ref<std::string&>());
  } else {
    a.text = canonical_text(r.value());
  }
  return a;
}

std::string too_long_for_page(size_t bytes, size_t limit) {
  if (bytes <= limit) return std::string();
  // The division rounds down: 2147483648 bytes, one more than the default limit, are reported as
  // 2147 MB.
  return "Resposta grande demais para a página: " + std::to_string(bytes / 1000000) + " MB.";
}

}  // namespace pdv
