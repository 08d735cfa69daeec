// A loopback HTTP server for one request, for tests: it records the request head and answers
// with canned bytes.
#pragma once

#include <string>
#include <string_view>
#include <thread>

#include "platform/net.h"

namespace platform::http::testing {

// Accepts one connection on 127.0.0.1, records the request head and answers with `reply`
// (nothing at all when `reply` is empty and `hold` is set: the client must time out).
class OneShotServer {
 public:
  explicit OneShotServer(std::string reply, bool hold = false) {
    listener_ = std::move(net::TcpListener::ListenLoopback(0).value());
    thread_ = std::thread([this, reply = std::move(reply), hold] {
      if (!listener_.WaitAcceptable(5000)) return;
      Result<net::TcpSocket> socket = listener_.Accept();
      if (!socket) return;
      char buffer[4096];
      while (request_.find("\r\n\r\n") == std::string::npos && socket->WaitReadable(5000)) {
        net::Received got = socket->Receive(buffer, sizeof buffer);
        if (got.status != net::ReceiveStatus::Data) break;
        request_.append(buffer, got.bytes);
      }
      if (hold) {
        socket->WaitReadable(5000);  // until the client gives up and closes
        return;
      }
      (void)socket->SendAll(reply.data(), reply.size(), 5000);
    });
  }
  ~OneShotServer() { thread_.join(); }

  std::string Url(std::string_view target) const {
    return "http://127.0.0.1:" + std::to_string(listener_.port()) + std::string(target);
  }
  // The request line, after the server is done.
  std::string RequestLine() {
    thread_.join();
    thread_ = std::thread([] {});
    return request_.substr(0, request_.find("\r\n"));
  }

 private:
  net::TcpListener listener_;
  std::thread thread_;
  std::string request_;
};

inline std::string Reply(std::string_view status, std::string_view body,
                         std::string_view extra = "") {
  return "HTTP/1.1 " + std::string(status) + "\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n" + std::string(extra) + "\r\n" + std::string(body);
}

}  // namespace platform::http::testing
