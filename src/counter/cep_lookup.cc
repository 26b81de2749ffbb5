/*
 * Resolves a postal code to an address in three steps: clean the digits, fetch the service's URL,
 * reduce the reply to four text fields. The base address and the fetch function are passed in, so
 * cep_lookup itself reads no environment and opens no connection. A code that fails the digit
 * check never reaches the fetch.
 */
#include "counter/cep_lookup.h"

#include <cstdlib>

#include "util/text_trim.h"
#include "util/utf8.h"

namespace pdv {
namespace {

constexpr size_t kMaxFieldChars = 80;
constexpr char kPublicBase[] = "https://viacep.com.br";

// A text member trimmed and cut; anything else is the empty text.
std::string answer_field(const Json& answer, const char* key) {
  auto it = answer.find(key);
  if (it == answer.end() || !it->is_string()) return "";
  // Trimmed before the cut, so leading spaces use up none of the limit.
  return utf8_prefix(trim_unicode_space(it->get_ref<const std::string&>()), kMaxFieldChars);
}

}  // namespace

std::string cep_service_base() {
  const char* url = std::getenv("PDV_CEP_URL");
  // A variable set to empty text counts as unset.
  return url != nullptr && url[0] != '\0' ? std::string(url) : std::string(kPublicBase);
}

Result<std::string> cep_digits(std::string_view cep) {
  std::string digits;
  for (char c : cep) {
    if (c >= '0' && c <= '9') digits.push_back(c);
  }
  // "12345-678" passes as 12345678; a code typed without its leading zero has 7 digits and is
  // refused.
  if (digits.size() != 8) return Error::Invalid("CEP inválido. Digite os 8 números.");
  return digits;
}

Result<Json> cep_answer(const HttpGetAnswer& answer) {
  if (!answer.answered || answer.status < 200 || answer.status > 299) {
    return Error::Internal("Sem internet ou o serviço de CEP não respondeu. Digite o endereço.");
  }
  Result<Json> parsed = parse_json(answer.body);
  if (!parsed.ok() || !parsed.value().is_object()) {
    return Error::Internal("Resposta inválida do serviço de CEP.");
  }
  const Json& doc = parsed.value();
  // The key's presence alone decides, whatever its value. This must come before the fields are
  // read, or an unknown code would come back as a blank address.
  if (doc.contains("erro")) return Error::NotFound("CEP não encontrado.");
  // All four keys are there on success, with empty text for what the service left out.
  return Json{{"street", answer_field(doc, "logradouro")},
              {"district", answer_field(doc, "bairro")},
              {"city", answer_field(doc, "localidade")},
              {"uf", answer_field(doc, "uf")}};
}

Result<Json> cep_lookup(std::string_view cep, const std::string& base, const CepFetch& fetch) {
  Result<std::string> digits = cep_digits(cep);
  if (!digits.ok()) return digits.error();
  return cep_answer(fetch(base + "/ws/" + digits.value() + "/json/"));
}

}  // namespace pdv
