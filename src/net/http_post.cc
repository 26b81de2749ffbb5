/*
 * Sends a JSON body and reports only whether an answer came and its status; the response body is
 * read and dropped.
 */
#include "net/http_post.h"

#include "net/curl_setup.h"

namespace pdv {
namespace {

// Returning the full count tells libcurl to go on; without a callback it would write the body to
// stdout.
size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

}  // namespace

HttpAnswer http_post_json(const std::string& url, const std::string& json, long timeout_ms) {
  HttpAnswer answer;
  CURL* curl = curl_handle_for(url, timeout_ms);
  if (curl == nullptr) return answer;
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  // libcurl keeps this pointer without copying the bytes, so json must outlive the transfer.
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, json.data());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(json.size()));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard);
  if (curl_easy_perform(curl) == CURLE_OK) {
    answer.answered = true;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return answer;
}

}  // namespace pdv
