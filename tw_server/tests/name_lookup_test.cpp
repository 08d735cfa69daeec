// The client against a configured host name whose name server does not answer: no call may
// hold the host's frame for the lookup, and the client connects once the answer comes.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/clock.h"
#include "platform/net.h"
#include "platform/testing.h"
#include "tw_server/client.h"
#include "tw_server/tests/peer.h"
#include "tw_server/tw_server.h"

namespace tw_server {
namespace {

using namespace tw_server::testing;

// A hang guard for calls that take at most a lookup's short wait; with the lookup inside the
// call, a silent name server held each of them for seconds.
constexpr auto kCallBound = std::chrono::seconds(1);

template <class Call>
void ReturnsPromptly(const char* what, Call call) {
  auto start = std::chrono::steady_clock::now();
  call();
  EXPECT_LT(std::chrono::steady_clock::now() - start, kCallBound) << what;
}

TEST(TwNameLookup, ASilentNameServerHoldsNoCallAndTheClientConnectsOnceItAnswers) {
  platform::clock::FakeTicks ticks(1000);
  platform::net::FakeNameServer names;
  auto listener = platform::net::TcpListener::ListenLoopback(0);
  ASSERT_TRUE(listener.ok());
  platform::testing::TempDir dir;
  WriteIni(dir.path(), IniFor(listener->port(), "service.example"));
  Client client(dir.path());

  ReturnsPromptly("init", [&] { EXPECT_EQ(client.InitAll(), 1); });
  unsigned long id = 0;
  ReturnsPromptly("send", [&] { id = client.SendRequest("hello", 5); });
  for (int frame = 0; frame < 600; ++frame) {  // ten seconds of frames
    ReturnsPromptly("process", [&] { client.Process(); });
    char* data = nullptr;
    int length = 0;
    ReturnsPromptly(
        "poll", [&] { EXPECT_EQ(client.GetRequestResult(id, &data, &length), REQUEST_QUEUED); });
    ticks.Advance(16);
  }
  EXPECT_FALSE(client.connected());
  EXPECT_EQ(names.lookups(), 1);  // one lookup waits; rounds do not pile up more

  names.Answer("service.example", platform::net::Ipv4{127, 0, 0, 1});
  ticks.Advance(kMaxBackoffMs);
  ASSERT_TRUE(PollUntil(client, [&] { return listener->WaitAcceptable(0); }));
  platform::net::TcpSocket peer = Accept(*listener);
  Request request = ReadRequest(peer);
  EXPECT_EQ(request.header.id, id);
  EXPECT_EQ(request.payload, "hello");
}

}  // namespace
}  // namespace tw_server
