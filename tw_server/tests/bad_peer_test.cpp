// The client against services that misbehave: one that stops reading, nothing listening, an
// address that never answers the connection, and one that floods. Whatever the peer does, no
// call may hold the host's frame: calls that wait on nothing have a hang guard, and work that a
// peer's bytes cause is counted against the pass's budget.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/testing.h"
#include "tw_server/client.h"
#include "tw_server/tests/peer.h"
#include "tw_server/tw_server.h"

namespace tw_server {
namespace {

using namespace tw_server::testing;
using platform::net::TcpListener;
using platform::net::TcpSocket;

// A hang guard for calls that take microseconds; before the client stopped waiting on peers,
// each of these took from seconds to forever.
constexpr auto kCallBound = std::chrono::seconds(2);

template <class Call>
void ReturnsPromptly(const char* what, Call call) {
  auto start = std::chrono::steady_clock::now();
  call();
  EXPECT_LT(std::chrono::steady_clock::now() - start, kCallBound) << what;
}

// Bytes that zlib cannot shrink, so the message on the wire is as large as the payload.
std::string Noise(size_t size) {
  std::string bytes(size, '\0');
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  for (char& c : bytes) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    c = static_cast<char>(state);
  }
  return bytes;
}

unsigned long StatusOf(Client& client, unsigned long id) {
  char* data = nullptr;
  int length = 0;
  return client.GetRequestResult(id, &data, &length);
}

// A port that nothing listens on.
std::uint16_t ClosedPort() {
  auto listener = TcpListener::ListenLoopback(0);
  EXPECT_TRUE(listener.ok());
  return listener->port();  // closed when the listener goes
}

class TwBadPeer : public ::testing::Test {
 protected:
  void Configure(std::uint16_t port) { WriteIni(dir_.path(), IniFor(port)); }

  platform::testing::TempDir dir_;
};

TEST_F(TwBadPeer, AServiceThatStopsReadingHoldsNoCallAndTheClientRecovers) {
  platform::clock::FakeTicks ticks(1000);
  auto listener = TcpListener::ListenLoopback(0);
  ASSERT_TRUE(listener.ok());
  Configure(listener->port());
  Client client(dir_.path());

  // Far more than the socket buffers of both ends hold (a game recording goes up like this).
  const std::string big = Noise(8 << 20);
  unsigned long big_id = client.SendRequest(big.data(), static_cast<int>(big.size()));
  TcpSocket stalled = Accept(*listener);  // accepted, never read
  unsigned long small_id = 0;
  ReturnsPromptly("send", [&] { small_id = client.SendRequest("small", 5); });
  for (int pass = 0; pass < 50; ++pass) {
    ReturnsPromptly("process", [&] { client.Process(); });
    ReturnsPromptly("poll", [&] { StatusOf(client, big_id); });
    ticks.Advance(100);
  }
  EXPECT_EQ(StatusOf(client, big_id), REQUEST_QUEUED);  // the peer's window is full
  EXPECT_EQ(StatusOf(client, small_id), REQUEST_QUEUED);
  ReturnsPromptly("close", [&] { client.CloseRequest(12345); });

  // No byte taken for the stall bound: the connection counts as lost and a new one is made.
  ticks.Advance(kSendStallMs + 1);
  ReturnsPromptly("process", [&] { client.Process(); });
  stalled.Close();  // the service comes back
  ASSERT_TRUE(PollUntil(client, [&] { return listener->WaitAcceptable(0); }));
  TcpSocket peer = Accept(*listener);

  // Both messages go out whole on the new connection, the big one from its first byte.
  Request got_big, got_small;
  std::thread reader([&] {
    got_big = ReadRequest(peer);
    got_small = ReadRequest(peer);
  });
  EXPECT_TRUE(PollUntil(client, [&] {
    return StatusOf(client, big_id) == REQUEST_SENT && StatusOf(client, small_id) == REQUEST_SENT;
  }));
  reader.join();
  EXPECT_EQ(got_big.header.id, big_id);
  EXPECT_TRUE(got_big.payload == big);
  EXPECT_EQ(got_small.payload, "small");

  std::string answer = Answer(static_cast<std::uint16_t>(small_id), "back");
  ASSERT_TRUE(peer.SendAll(answer.data(), answer.size(), kWaitMs).ok());
  EXPECT_TRUE(PollUntil(client, [&] { return StatusOf(client, small_id) == REQUEST_READY; }));
}

// The router polls every pending request every frame; before, each poll of a queued request
// made a round of connection attempts, so a frame cost grew with the square of the queue.
TEST_F(TwBadPeer, WithNothingListeningAPassMakesAtMostOneAttemptWhateverIsQueued) {
  for (int queued : {1, 10, 200}) {
    SCOPED_TRACE(std::to_string(queued) + " queued");
    platform::clock::FakeTicks ticks(1000);
    Configure(ClosedPort());
    Client client(dir_.path());
    std::vector<unsigned long> ids;
    for (int i = 0; i < queued; ++i) {
      int before = client.connect_attempts();
      ids.push_back(client.SendRequest("r", 1));
      EXPECT_LE(client.connect_attempts() - before, 2);  // two passes: before and after queuing
    }

    int start = client.connect_attempts();
    for (int frame = 0; frame < 640; ++frame) {  // ten seconds of 16 ms frames
      int before = client.connect_attempts();
      client.Process();
      for (unsigned long id : ids) ASSERT_EQ(StatusOf(client, id), REQUEST_QUEUED);
      ASSERT_LE(client.connect_attempts() - before, 1) << "frame " << frame;
      ticks.Advance(16);
    }
    // Rounds follow a back-off of 0.25, 0.5, 1, 2, 4, 4 s: a few in ten seconds, not hundreds.
    EXPECT_GE(client.connect_attempts() - start, 3);
    EXPECT_LE(client.connect_attempts() - start, 7);
  }
}

TEST_F(TwBadPeer, PollingAndClosingNeverStartAConnectionAttempt) {
  platform::clock::FakeTicks ticks(1000);
  Configure(ClosedPort());
  Client client(dir_.path());
  unsigned long id = client.SendRequest("r", 1);
  unsigned long other = client.SendRequest("o", 1);
  ticks.Advance(60000);  // any back-off is long over
  int attempts = client.connect_attempts();
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(StatusOf(client, id), REQUEST_QUEUED);
    client.CloseRequest(99);
  }
  client.CloseRequest(other);
  EXPECT_EQ(client.connect_attempts(), attempts);
  client.Process();
  EXPECT_EQ(client.connect_attempts(), attempts + 1);
}

// The message partly on the wire goes out whole even when its request is closed; behind it, the
// queue goes out in its order, without the requests closed while they waited.
TEST_F(TwBadPeer, RequestsQueuedBehindAStalledMessageGoOutInOrderWithoutClosedOnes) {
  auto listener = TcpListener::ListenLoopback(0);
  ASSERT_TRUE(listener.ok());
  Configure(listener->port());
  Client client(dir_.path());
  const std::string big = Noise(8 << 20);
  unsigned long big_id = client.SendRequest(big.data(), static_cast<int>(big.size()));
  TcpSocket peer = Accept(*listener);  // not read yet: the big message stalls
  std::vector<unsigned long> queued;
  for (const char* payload : {"q1", "q2", "q3", "q4", "q5"})
    queued.push_back(client.SendRequest(payload, 2));
  for (unsigned long id : queued) ASSERT_EQ(StatusOf(client, id), REQUEST_QUEUED);
  client.CloseRequest(big_id);
  client.CloseRequest(queued[2]);
  client.CloseRequest(queued[0]);

  std::vector<Request> got(4);
  std::thread reader([&] {
    for (Request& request : got) request = ReadRequest(peer);
  });
  EXPECT_TRUE(PollUntil(client, [&] { return StatusOf(client, queued[4]) == REQUEST_SENT; }));
  reader.join();
  EXPECT_EQ(got[0].header.id, big_id);
  EXPECT_TRUE(got[0].payload == big);
  EXPECT_EQ(got[1].payload, "q2");
  EXPECT_EQ(got[2].payload, "q4");
  EXPECT_EQ(got[3].payload, "q5");
  for (unsigned long id : {queued[1], queued[3]}) EXPECT_EQ(StatusOf(client, id), REQUEST_SENT);
  for (unsigned long id : {big_id, queued[0], queued[2]})
    EXPECT_EQ(StatusOf(client, id), REQUEST_UNKNOWN);
}

// A listener whose queue of unaccepted connections is full drops new handshakes: to the client
// it is an address that never answers, reliably and without a network.
TEST_F(TwBadPeer, AnAddressThatNeverAnswersHoldsNoCall) {
  platform::clock::FakeTicks ticks(1000);
  auto listener = TcpListener::ListenLoopback(0, 0);
  ASSERT_TRUE(listener.ok());
  std::vector<TcpSocket> fillers;
  for (int i = 0; i < 4; ++i) {
    auto filler = TcpSocket::StartConnect({127, 0, 0, 1}, listener->port());
    ASSERT_TRUE(filler.ok()) << filler.error();
    fillers.push_back(std::move(*filler));
  }
  Configure(listener->port());
  Client client(dir_.path());  // the full 20 s connection bound, which nothing may wait out

  ReturnsPromptly("init", [&] { EXPECT_EQ(client.InitAll(), 1); });
  unsigned long id = 0;
  ReturnsPromptly("send", [&] { id = client.SendRequest("r", 1); });
  for (int frame = 0; frame < 20; ++frame) {
    ReturnsPromptly("process", [&] { client.Process(); });
    ReturnsPromptly("poll", [&] { EXPECT_EQ(StatusOf(client, id), REQUEST_QUEUED); });
    ReturnsPromptly("close", [&] { client.CloseRequest(id + 1); });
    ticks.Advance(16);
  }
  EXPECT_EQ(client.connect_attempts(), 1);  // still waiting for that one answer
  EXPECT_FALSE(client.connected());

  // The attempt is given up at its bound; once the service takes connections again, a later
  // round gets through and the request goes out.
  ticks.Advance(kConnectTimeoutMs);
  client.Process();
  fillers.clear();
  while (listener->WaitAcceptable(0)) (void)listener->Accept();
  ticks.Advance(kMaxBackoffMs);
  TcpSocket peer;
  EXPECT_TRUE(PollUntil(client, [&] {
    if (listener->WaitAcceptable(0)) {
      auto accepted = listener->Accept();
      if (accepted.ok()) peer = std::move(*accepted);
    }
    return StatusOf(client, id) == REQUEST_SENT;
  }));
  ASSERT_TRUE(peer.is_open());
  EXPECT_EQ(ReadRequest(peer).payload, "r");
}

// Answers of 16 MiB of zeros, 16 KiB on the wire each, repeated under the id of a request that
// waits and under ids nobody asked for: each pass expands at most its budget, the first answer
// arrives whole over several passes, and no other costs an expansion.
TEST_F(TwBadPeer, AFloodingPeerCannotHoldAPass) {
  auto listener = TcpListener::ListenLoopback(0);
  ASSERT_TRUE(listener.ok());
  Configure(listener->port());
  Client client(dir_.path());
  unsigned long id = client.SendRequest("r", 1);
  TcpSocket peer = Accept(*listener);
  ASSERT_TRUE(PollUntil(client, [&] { return StatusOf(client, id) == REQUEST_SENT; }));
  unsigned long later = client.SendRequest("l", 1);
  ASSERT_TRUE(PollUntil(client, [&] { return StatusOf(client, later) == REQUEST_SENT; }));

  constexpr size_t kBomb = 16u << 20;
  const std::string bomb = Answer(static_cast<std::uint16_t>(id), std::string(kBomb, '\0'));
  const std::string stray = Answer(999, std::string(kBomb, '\0'));
  ASSERT_LT(bomb.size(), 20u << 10);
  std::string flood;
  for (int i = 0; i < 24; ++i) flood += (i % 3 ? bomb : stray);
  flood += Answer(static_cast<std::uint16_t>(later), "after the flood");

  std::uint64_t most_per_pass = 0;
  auto pass = [&](auto call) {
    std::uint64_t before = client.expansion_work();
    call();
    most_per_pass = std::max(most_per_pass, client.expansion_work() - before);
  };
  size_t sent = 0;
  char* data = nullptr;
  int length = 0;
  // A hang guard only: the honest time is well under a second.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < until) {
    if (sent < flood.size()) {
      auto took = peer.SendSome(flood.data() + sent, flood.size() - sent);
      ASSERT_TRUE(took.ok()) << took.error();
      sent += *took;
    }
    pass([&] { client.Process(); });
    unsigned long status = 0;
    pass([&] { status = client.GetRequestResult(later, &data, &length); });
    if (status == REQUEST_READY) break;
  }
  ASSERT_EQ(StatusOf(client, later), REQUEST_READY);
  EXPECT_EQ(std::string(data, static_cast<size_t>(length)), "after the flood");
  EXPECT_LE(most_per_pass, kExpandBudgetBytes);
  EXPECT_GT(most_per_pass, 0u);
  // One answer's worth of work (plus zlib's small steps), not one per copy.
  EXPECT_GE(client.expansion_work(), kBomb);
  EXPECT_LT(client.expansion_work(), kBomb + kExpandBudgetBytes);
  ASSERT_EQ(client.GetRequestResult(id, &data, &length), REQUEST_READY);
  ASSERT_EQ(static_cast<size_t>(length), kBomb);
  EXPECT_EQ(std::string(data, kBomb), std::string(kBomb, '\0'));
}

// The host polls every request it waits for each frame, and closes those it has taken: however
// many there are, a frame's calls share one budget. A caller that never calls Process gets a
// budget for each kFrameWithoutProcessMs of its polls. Every waiting request gets an answer of
// 4 MiB of zeros (4 KiB on the wire).
TEST_F(TwBadPeer, AFrameExpandsAtMostOneBudgetWhateverItPolls) {
  platform::clock::FakeTicks ticks(1000);
  auto listener = TcpListener::ListenLoopback(0);
  ASSERT_TRUE(listener.ok());
  Configure(listener->port());
  Client client(dir_.path());
  constexpr int kPending = 200;
  std::vector<unsigned long> ids;
  for (int i = 0; i < kPending; ++i) ids.push_back(client.SendRequest("r", 1));
  TcpSocket peer = Accept(*listener);
  ASSERT_TRUE(PollUntil(client, [&] { return StatusOf(client, ids.back()) == REQUEST_SENT; }));

  constexpr size_t kBomb = 4u << 20;
  const std::string bomb = Answer(0, std::string(kBomb, '\0'));
  std::string flood;
  for (unsigned long id : ids) {
    std::string answer = bomb;
    answer[0] = static_cast<char>(id & 0xFF);  // the id, little-endian, leads the header
    answer[1] = static_cast<char>(id >> 8);
    flood += answer;
  }
  size_t sent = 0;
  std::vector<unsigned long> open = ids;
  size_t answered = 0;
  // One round of the caller: what the peer's socket takes, then Process (or not), a poll of
  // every open request and a close of those answered; the work it caused.
  auto round = [&](bool process) {
    if (sent < flood.size()) {
      auto took = peer.SendSome(flood.data() + sent, flood.size() - sent);
      EXPECT_TRUE(took.ok()) << took.error();
      if (took.ok()) sent += *took;
    }
    std::uint64_t before = client.expansion_work();
    if (process) client.Process();
    std::erase_if(open, [&](unsigned long id) {
      char* data = nullptr;
      int length = 0;
      if (client.GetRequestResult(id, &data, &length) != REQUEST_READY) return false;
      EXPECT_EQ(static_cast<size_t>(length), kBomb);
      EXPECT_EQ(std::count(data, data + length, '\0'), length);
      client.CloseRequest(id);
      ++answered;
      return true;
    });
    return client.expansion_work() - before;
  };

  for (bool process : {true, false}) {
    SCOPED_TRACE(process ? "Process each frame" : "polls only");
    size_t goal = answered + 3;
    // A hang guard only: the honest time is well under a second.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (answered < goal && std::chrono::steady_clock::now() < until) {
      // Without Process, two rounds in the same tick are one frame.
      std::uint64_t frame = round(process) + (process ? 0 : round(process));
      ASSERT_LE(frame, kExpandBudgetBytes);
      ticks.Advance(kFrameWithoutProcessMs);
    }
    EXPECT_EQ(answered, goal);
  }
}

}  // namespace
}  // namespace tw_server
