// The settings that every outgoing HTTP(S) request of the program shares.
#ifndef PDV_NET_CURL_SETUP_H_
#define PDV_NET_CURL_SETUP_H_

#include <curl/curl.h>

#include <string>

namespace pdv {

// Initialises libcurl once per process, then makes a handle for "url":
// the whole request within "timeout_ms", no signals, redirects followed to
// http or https only. Null when libcurl cannot make a handle.
CURL* curl_handle_for(const std::string& url, long timeout_ms);

}  // namespace pdv

#endif  // PDV_NET_CURL_SETUP_H_
