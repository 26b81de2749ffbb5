/*
 * Answers HTTP requests on a loopback port from a thread of its own, one connection at a time and
 * one request per connection. The constructor opens the port before the thread starts, and the
 * destructor ends the thread before closing the socket. The thread and the test share the received
 * paths and bodies and the served files, under one mutex. Each request is recorded before it is
 * answered, so a client that has its answer finds its request in the lists.
 */
#include "http_stub.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace pdv::test {
namespace {

// Reads one request: its path and its body (by Content-Length).
bool read_request(int c, std::string& path, std::string& body) {
  std::string data;
  char buf[4096];
  size_t head_end = std::string::npos;
  size_t length = 0;
  for (;;) {
    // The request is complete once the head, the four bytes that end it and length bytes of body
    // are there; without a Content-Length header, length stays 0.
    if (head_end != std::string::npos && data.size() >= head_end + 4 + length) break;
    ssize_t n = ::read(c, buf, sizeof buf);
    if (n <= 0) return false;
    data.append(buf, static_cast<size_t>(n));
    if (head_end == std::string::npos && (head_end = data.find("\r\n\r\n")) != std::string::npos) {
      std::string head = data.substr(0, head_end);
      for (char& ch : head) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      size_t at = head.find("content-length:");
      if (at != std::string::npos) length = std::strtoul(head.c_str() + at + 15, nullptr, 10);
    }
  }
  size_t sp = data.find(' ');
  path = data.substr(sp + 1, data.find(' ', sp + 1) - sp - 1);
  body = data.substr(head_end + 4, length);
  return true;
}

void write_all(int c, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    // send may take just a part of the data, hence the loop. MSG_NOSIGNAL turns a client that hung
    // up into an error return instead of a SIGPIPE that would end the tests.
    ssize_t n = ::send(c, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

}  // namespace

HttpStub::HttpStub(int status) : status_(status) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::listen(fd_, 8);
  // The port was left 0, so the system picks a free one; getsockname reads it back for base_url.
  socklen_t len = sizeof addr;
  ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this] { serve(); });
}

HttpStub::~HttpStub() {
  stop_ = true;
  thread_.join();
  ::close(fd_);
}

std::string HttpStub::base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }

void HttpStub::serve_file(const std::string& path, const std::string& body) {
  std::lock_guard<std::mutex> lock(mu_);
  files_[path] = body;
}

std::vector<std::string> HttpStub::bodies() {
  std::lock_guard<std::mutex> lock(mu_);
  return bodies_;
}

std::vector<std::string> HttpStub::paths() {
  std::lock_guard<std::mutex> lock(mu_);
  return paths_;
}

void HttpStub::serve() {
  while (!stop_) {
    pollfd p{fd_, POLLIN, 0};
    // The 50 ms limit lets an idle loop look at stop_ again, so the destructor's join does not
    // wait for another connection.
    if (::poll(&p, 1, 50) <= 0) continue;
    int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) continue;
    std::string path, body;
    if (read_request(c, path, body)) {
      {
        std::lock_guard<std::mutex> lock(mu_);
        paths_.push_back(path);
        bodies_.push_back(body);
      }
      std::string answer;
      {
        std::lock_guard<std::mutex> lock(mu_);
        auto file = files_.find(path);
        int status = file == files_.end() ? status_ : 200;
        std::string content = file == files_.end() ? "ok" : file->second;
        answer = "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " +
                 std::to_string(content.size()) + "\r\nConnection: close\r\n\r\n" + content;
      }
      write_all(c, answer);
    }
    ::close(c);
  }
}

}  // namespace pdv::test
