// A loopback HTTP server for tests: answers every request with a set status
// and keeps the bodies it received; paths given a file are answered 200
// with that file instead.
#ifndef PDV_TESTS_HOST_HTTP_STUB_H_
#define PDV_TESTS_HOST_HTTP_STUB_H_

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pdv::test {

class HttpStub {
 public:
  explicit HttpStub(int status);
  ~HttpStub();
  HttpStub(const HttpStub&) = delete;
  HttpStub& operator=(const HttpStub&) = delete;

  std::string base_url() const;  // "http://127.0.0.1:PORT"
  // From now on "path" is answered 200 with "body".
  void serve_file(const std::string& path, const std::string& body);
  std::vector<std::string> bodies();
  std::vector<std::string> paths();

 private:
  void serve();
  int fd_ = -1;
  int port_ = 0;
  int status_;
  std::atomic<bool> stop_{false};
  std::mutex mu_;
  std::vector<std::string> bodies_;
  std::vector<std::string> paths_;
  std::map<std::string, std::string> files_;
  std::thread thread_;
};

}  // namespace pdv::test

#endif  // PDV_TESTS_HOST_HTTP_STUB_H_
