/*
 * Fetches a URL into memory within a time limit and a size cap. Either the whole body arrives, or
 * the answer stays unanswered with an empty body.
 */
#include "util/http_get.h"

#include "util/curl_setup.h"

namespace pdv {
namespace {

size_t keep(char* data, size_t size, size_t count, void* user) {
  auto* body = static_cast<std::string*>(user);
  size_t n = size * count;
  // Returning fewer bytes than were offered makes curl_easy_perform fail, so an oversized answer
  // ends as unanswered.
  if (body->size() + n > kHttpGetMaxBody) return 0;  // stops the transfer
  body->append(data, n);
  return n;
}

}  // namespace

HttpGetAnswer http_get(const std::string& url, long timeout_ms) {
  HttpGetAnswer answer;
  CURL* curl = curl_handle_for(url, timeout_ms);
  if (curl == nullptr) return answer;
  curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  // A look-up answer is never taken from a redirect down to plain http.
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, keep);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
  if (curl_easy_perform(curl) == CURLE_OK) {
    answer.answered = true;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
  } else {
    // Drops what arrived before the failure, so a partial body is never returned.
    answer.body.clear();
  }
  curl_easy_cleanup(curl);
  return answer;
}

}  // namespace pdv
