// Postal-code (CEP) look-up through the public web service; the page's
// security policy lets it reach no outside address itself.
#ifndef PDV_COUNTER_CEP_LOOKUP_H_
#define PDV_COUNTER_CEP_LOOKUP_H_

#include <functional>
#include <string>
#include <string_view>

#include "json/json.h"
#include "net/http_get.h"
#include "util/result.h"

namespace pdv {

inline constexpr long kCepTimeoutMs = 8000;

// Fetches a URL; the command uses http_get with kCepTimeoutMs.
using CepFetch = std::function<HttpGetAnswer(const std::string& url)>;

// The service's scheme and host: PDV_CEP_URL when set (tests point it at a
// local stand-in), else the public service.
std::string cep_service_base();

// The 8 ASCII digits of "cep", or "CEP inválido. Digite os 8 números."
Result<std::string> cep_digits(std::string_view cep);

// {street, district, city, uf} from the service's answer, or its failure
// text (no answer or an error status, not JSON, unknown code).
Result<Json> cep_answer(const HttpGetAnswer& answer);

// Looks "cep" up at "{base}/ws/{digits}/json/". No session needed.
Result<Json> cep_lookup(std::string_view cep, const std::string& base, const CepFetch& fetch);

}  // namespace pdv

#endif  // PDV_COUNTER_CEP_LOOKUP_H_
