// One HTTP(S) GET whose answer body is kept, for outside look-up services.
#ifndef PDV_NET_HTTP_GET_H_
#define PDV_NET_HTTP_GET_H_

#include <string>

namespace pdv {

struct HttpGetAnswer {
  bool answered = false;  // false: no connection, name or TLS failure, time-out, body too large
  long status = 0;        // the final status after redirects, when answered
  std::string body;
  bool too_large = false;  // the body went past the size limit (answered is then false)
};

// Bodies larger than this are not read to the end: the answer counts as none.
inline constexpr size_t kHttpGetMaxBody = 256 * 1024;

// Gets "url" (http or https; redirects are followed, to https only),
// all within "timeout_ms".
HttpGetAnswer http_get(const std::string& url, long timeout_ms);

}  // namespace pdv

#endif  // PDV_NET_HTTP_GET_H_
