#include "shell/bridge_message.h"

namespace pdv {

Result<BridgeMessage> parse_bridge_message(std::string_view text) {
  size_t nl = text.find('\n');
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

}  // namespace pdv
