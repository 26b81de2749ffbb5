/*
 * Fetches a URL into memory under a size cap. libcurl hands each piece of the body to keep_up_to,
 * which appends it to the answer through a Sink or aborts the transfer. A finished transfer counts
 * as answered whatever its HTTP status, so a 404 does too; a failed one leaves no body.
 */
#include "net/http_download.h"

#include "net/curl_setup.h"

namespace pdv {
namespace {

struct Sink {
  std::string* body;
  size_t max;
  bool overflow = false;
};

size_t keep_up_to(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  size_t n = size * count;
  // Checked before appending, so the body cannot pass max: with max 10 and 8 bytes held, 2 more
  // fit and 3 abort.
  if (sink->body->size() + n > sink->max) {
    sink->overflow = true;
    return 0;  // stops the transfer
  }
  sink->body->append(data, n);
  return n;
}

}  // namespace

HttpGetAnswer http_get_limited(const std::string& url, size_t max_bytes, long timeout_ms,
                               const std::string& accept) {
  HttpGetAnswer answer;
  CURL* curl = curl_handle_for(url, timeout_ms);
  if (curl == nullptr) return answer;
  Sink sink{&answer.body, max_bytes};
  curl_slist* headers =
      accept.empty() ? nullptr : curl_slist_append(nullptr, ("Accept: " + accept).c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  // Narrows the shared setting: the first URL may be http, a redirect target may not.
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, keep_up_to);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  if (curl_easy_perform(curl) == CURLE_OK) {
    answer.answered = true;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
  } else {
    // Drops the part received before the failure, so a cut-off body is not taken for a whole one.
    answer.body.clear();
    answer.too_large = sink.overflow;
  }
  curl_easy_cleanup(curl);
  // libcurl does not copy the list, so it is freed only after the transfer.
  curl_slist_free_all(headers);
  return answer;
}

HttpGetAnswer http_download(const std::string& url, size_t max_bytes, long timeout_ms) {
  return http_get_limited(url, max_bytes, timeout_ms, "application/octet-stream");
}

}  // namespace pdv
