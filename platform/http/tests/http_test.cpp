#include "platform/http.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/net.h"

namespace platform::http {
namespace {

using namespace std::chrono_literals;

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
      (void)socket->SendAll(reply.data(), reply.size());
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

std::string Reply(std::string_view status, std::string_view body, std::string_view extra = "") {
  return "HTTP/1.1 " + std::string(status) + "\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n" + std::string(extra) + "\r\n" + std::string(body);
}

TEST(HttpGet, SendsTheTargetAsGivenAndReturnsTheBody) {
  OneShotServer server(Reply("200 OK", "ok`|`12345"));
  const char target[] = "/register.asp?ans=3%60Blue%20sky&dob=1980/5/7&x=%252E";
  Result<std::string> body = Get(server.Url(target));
  ASSERT_TRUE(body.ok()) << body.error();
  EXPECT_EQ(*body, "ok`|`12345");
  EXPECT_EQ(server.RequestLine(), std::string("GET ") + target + " HTTP/1.1");
}

TEST(HttpGet, AnErrorStatusStillHandsBackItsBody) {
  OneShotServer server(Reply("500 Internal Server Error", "error`|`down"));
  Result<std::string> body = Get(server.Url("/r"));
  ASSERT_TRUE(body.ok());
  EXPECT_EQ(*body, "error`|`down");
}

TEST(HttpGet, NoReplyIsAnError) {
  {
    OneShotServer closes("");  // accepts, reads, closes without a word
    EXPECT_FALSE(Get(closes.Url("/r")).ok());
  }
  {
    OneShotServer stalls("", true);
    GetOptions quick;
    quick.total_timeout = 300ms;
    EXPECT_FALSE(Get(stalls.Url("/r"), quick).ok());
  }
  std::uint16_t port;
  {
    net::TcpListener gone = std::move(net::TcpListener::ListenLoopback(0).value());
    port = gone.port();
  }
  EXPECT_FALSE(Get("http://127.0.0.1:" + std::to_string(port) + "/r").ok());
}

TEST(HttpGet, OnlyWebAddressesAndBoundedBodies) {
  for (const char* url :
       {"ftp://127.0.0.1/x", "file:///etc/passwd", "gopher://h/", "", "127.0.0.1/x"}) {
    EXPECT_FALSE(Get(url).ok()) << url;
  }
  EXPECT_TRUE(IsWebAddress("HTTPS://h/"));
  {
    OneShotServer redirect(Reply("302 Found", "", "Location: file:///etc/passwd\r\n"));
    EXPECT_FALSE(Get(redirect.Url("/r")).ok());
  }
  OneShotServer big(Reply("200 OK", std::string(100, 'x')));
  GetOptions small;
  small.max_body = 64;
  EXPECT_FALSE(Get(big.Url("/r"), small).ok());
}

}  // namespace
}  // namespace platform::http
