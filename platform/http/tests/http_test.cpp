/*
 * Runs Get against real loopback servers, each answering from its own thread, and checks both the
 * bytes exchanged and the time a failing request takes. A OneShotServer serves a single
 * connection, so each request that should reach one needs a fresh server. The servers' destructors
 * join their threads, so a test leaves a server's scope only once its connection has ended or the
 * server's own five-second waits have run out.
 */
#include "platform/http.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/http/tests/one_shot_server.h"

namespace platform::http {
namespace {

using namespace std::chrono_literals;
using testing::OneShotServer;
using testing::Reply;

// The target holds escapes that a decoding or re-encoding client would alter: %252E decoded once
// would go out as %2E. The request line is compared whole, so any such change shows.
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
    // With `hold` set the server reads the request and then stays silent with the connection open,
    // so only the client's total time-out can end this within 300 ms.
    GetOptions quick;
    quick.total_timeout = 300ms;
    EXPECT_FALSE(Get(stalls.Url("/r"), quick).ok());
  }
  // The inner scope closes the listener, which leaves a port number that was just free and has
  // nobody listening, so the connection is refused.
  std::uint16_t port;
  {
    net::TcpListener gone = std::move(net::TcpListener::ListenLoopback(0).value());
    port = gone.port();
  }
  EXPECT_FALSE(Get("http://127.0.0.1:" + std::to_string(port) + "/r").ok());
}

// A server that sends its reply one byte at a time and never ends it.
class TricklingServer {
 public:
  // The listener is bound before the thread starts, so Url has its port at once and a client may
  // connect before the thread accepts.
  TricklingServer() : listener_(std::move(net::TcpListener::ListenLoopback(0).value())) {
    thread_ = std::thread([this] {
      if (!listener_.WaitAcceptable(5000)) return;
      Result<net::TcpSocket> socket = listener_.Accept();
      if (!socket) return;
      const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n";
      // The server's own end, which keeps the join in the destructor bounded even if the client
      // never gives up.
      auto end = std::chrono::steady_clock::now() + 5s;
      for (std::size_t sent = 0; std::chrono::steady_clock::now() < end; ++sent) {
        // The head goes out first, then filler. At one byte per 10 ms about 500 bytes leave in
        // five seconds, far below both the announced length and the default 64 KiB cap, so neither
        // a finished body nor the cap can end the request: only the total time-out does.
        const char byte = sent < head.size() ? head[sent] : 'x';
        if (!socket->SendAll(&byte, 1, 1000).ok()) return;  // the client gave up
        std::this_thread::sleep_for(10ms);
      }
    });
  }
  ~TricklingServer() { thread_.join(); }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(listener_.port()) + "/r"; }

 private:
  net::TcpListener listener_;
  std::thread thread_;
};

// Whatever the server does, a request ends at its bound (here well before the servers' own
// five seconds); a bound of zero, which would mean none, is refused.
TEST(HttpGet, EveryRequestEndsAtItsBound) {
  // Expects the request to fail and returns how long that took, on a clock that adjustments of the
  // system time do not move.
  auto took = [](auto&& request) {
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(request().ok());
    return std::chrono::steady_clock::now() - start;
  };
  GetOptions quick;
  quick.total_timeout = 300ms;
  {
    TricklingServer trickles;
    EXPECT_LT(took([&] { return Get(trickles.Url(), quick); }), 3s) << "trickling";
  }
  // Zeroes one bound at a time through a member pointer while the other keeps its default. A
  // request that was really sent would wait on the silent server for about five seconds, so
  // staying under three shows it was refused up front.
  for (auto zero : {&GetOptions::connect_timeout, &GetOptions::total_timeout}) {
    OneShotServer stalls("", true);
    GetOptions unbounded;
    unbounded.*zero = 0ms;
    EXPECT_LT(took([&] { return Get(stalls.Url("/r"), unbounded); }), 3s) << "zero bound";
    (void)Get(stalls.Url("/r"), quick);  // lets the server's one connection end
  }
}

TEST(HttpGet, OnlyWebAddressesAndBoundedBodies) {
  for (const char* url :
       {"ftp://127.0.0.1/x", "file:///etc/passwd", "gopher://h/", "", "127.0.0.1/x"}) {
    EXPECT_FALSE(Get(url).ok()) << url;
  }
  EXPECT_TRUE(IsWebAddress("HTTPS://h/"));
  {
    // The first address passes the scheme check, so this failure has to come from the limit on
    // redirects.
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
