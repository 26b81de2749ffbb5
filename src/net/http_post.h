// One HTTP(S) POST of a JSON body, for the program's own services.
#ifndef PDV_NET_HTTP_POST_H_
#define PDV_NET_HTTP_POST_H_

#include <string>

namespace pdv {

struct HttpAnswer {
  bool answered = false;  // false: no connection, name or TLS failure, time-out
  long status = 0;        // the final status after redirects, when answered
};

// Posts "json" with content type application/json to "url" (http or https;
// redirects are followed, to http or https only), all within "timeout_ms".
HttpAnswer http_post_json(const std::string& url, const std::string& json, long timeout_ms);

}  // namespace pdv

#endif  // PDV_NET_HTTP_POST_H_
