#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/net.h"

namespace platform::net {
namespace {

constexpr Ipv4 kLoopback{127, 0, 0, 1};
constexpr int kWait = 5000;  // bound for waits that succeed at once on loopback

struct Pair {
  TcpListener listener;
  TcpSocket client;
  TcpSocket server;
};

Pair Connected() {
  Pair pair;
  auto listener = TcpListener::ListenLoopback(0);
  EXPECT_TRUE(listener.ok()) << listener.error();
  pair.listener = std::move(*listener);
  auto client = TcpSocket::Connect(kLoopback, pair.listener.port(), kWait);
  EXPECT_TRUE(client.ok()) << client.error();
  pair.client = std::move(*client);
  EXPECT_TRUE(pair.listener.WaitAcceptable(kWait));
  auto server = pair.listener.Accept();
  EXPECT_TRUE(server.ok()) << server.error();
  pair.server = std::move(*server);
  return pair;
}

// Reads until `size` bytes have arrived or the stream ends.
std::string ReceiveExactly(TcpSocket& socket, size_t size) {
  std::string got;
  char buffer[65536];
  while (got.size() < size && socket.WaitReadable(kWait)) {
    Received r = socket.Receive(buffer, sizeof buffer);
    if (r.status != ReceiveStatus::Data) break;
    got.append(buffer, r.bytes);
  }
  return got;
}

// Runs `call` on this thread while another thread calls `meddle` every `every`, until the call
// has returned or the hang guard is over; how long the call took.
std::chrono::steady_clock::duration TimeWhileMeddling(const std::function<void()>& call,
                                                      const std::function<void()>& meddle,
                                                      std::chrono::milliseconds every) {
  constexpr auto kGuard = std::chrono::seconds(4);
  std::mutex mutex;
  std::condition_variable done_changed;
  bool done = false;
  std::thread meddler([&] {
    std::unique_lock lock(mutex);
    auto end = std::chrono::steady_clock::now() + kGuard;
    while (!done && std::chrono::steady_clock::now() < end) {
      done_changed.wait_for(lock, every);
      if (!done) meddle();
    }
  });
  auto start = std::chrono::steady_clock::now();
  call();
  auto took = std::chrono::steady_clock::now() - start;
  {
    std::lock_guard lock(mutex);
    done = true;
  }
  done_changed.notify_all();
  meddler.join();
  return took;
}

// A listener whose queue is full, and a connection attempt to it that stays pending.
struct Unanswered {
  TcpListener listener;
  std::vector<TcpSocket> fillers;
  TcpSocket pending;
};

Unanswered PendingConnection() {
  Unanswered result;
  result.listener = std::move(TcpListener::ListenLoopback(0, 0).value());
  for (int i = 0; i < 4; ++i)
    result.fillers.push_back(
        std::move(TcpSocket::StartConnect(kLoopback, result.listener.port()).value()));
  result.pending = std::move(TcpSocket::StartConnect(kLoopback, result.listener.port()).value());
  return result;
}

// Signals arriving faster than the wait's bound (a timer, children ending) must not start the
// wait over each time: every wait ends at its bound.
TEST(Net, WaitsEndAtTheirBoundHoweverOftenSignalsInterruptThem) {
  struct sigaction quiet {};
  quiet.sa_handler = [](int) {};
  struct sigaction old {};
  ASSERT_EQ(::sigaction(SIGUSR1, &quiet, &old), 0);
  const pthread_t waiter = ::pthread_self();
  auto interrupt = [&] { ::pthread_kill(waiter, SIGUSR1); };
  constexpr int kBound = 200;

  Pair pair = Connected();
  Unanswered unanswered = PendingConnection();
  // The server never reads: more than both buffers hold, so the send has to wait.
  const std::string chunk(16 << 20, 'w');
  const std::vector<std::pair<const char*, std::function<void()>>> waits = {
      {"WaitReadable", [&] { EXPECT_FALSE(pair.client.WaitReadable(kBound)); }},
      {"WaitAcceptable", [&] { EXPECT_FALSE(pair.listener.WaitAcceptable(kBound)); }},
      {"SendAll",
       [&] { EXPECT_FALSE(pair.client.SendAll(chunk.data(), chunk.size(), kBound).ok()); }},
      {"FinishConnect", [&] { EXPECT_FALSE(*unanswered.pending.FinishConnect(kBound)); }},
  };
  for (const auto& [name, wait] : waits) {
    auto took = TimeWhileMeddling(wait, interrupt, std::chrono::milliseconds(2));
    EXPECT_LT(took, std::chrono::seconds(2)) << name;
  }
  ::sigaction(SIGUSR1, &old, nullptr);
}

// "No limit" is not on offer: a negative bound only looks. (Were it a wait without end, the
// meddler would end it by making the socket ready once its guard is over.)
TEST(Net, ANegativeBoundLooksOnly) {
  Pair pair = Connected();
  std::vector<Waiter> waiters(2);
  waiters[0].socket = &pair.client;
  waiters[1].listener = &pair.listener;
  std::atomic<bool> rescued = false;
  TcpSocket visitor;
  const auto rescue_time = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
  auto rescue_after_guard = [&] {
    if (std::chrono::steady_clock::now() < rescue_time || rescued.exchange(true)) return;
    (void)pair.server.SendSome("!", 1);
    visitor = std::move(TcpSocket::StartConnect(kLoopback, pair.listener.port()).value());
  };
  auto took = TimeWhileMeddling(
      [&] {
        EXPECT_FALSE(pair.client.WaitReadable(-1));
        EXPECT_FALSE(pair.listener.WaitAcceptable(-1));
        ASSERT_TRUE(Poll(waiters, -1).ok());
        EXPECT_FALSE(waiters[0].readable || waiters[1].readable);
      },
      rescue_after_guard, std::chrono::milliseconds(10));
  EXPECT_LT(took, std::chrono::seconds(2));
  EXPECT_FALSE(rescued);
}

TEST(Net, ResolvesDottedAddressesAndRejectsEmptyNames) {
  auto address = ResolveIpv4("127.0.0.2");
  ASSERT_TRUE(address.ok()) << address.error();
  EXPECT_EQ(ToText(*address), "127.0.0.2");
  EXPECT_FALSE(ResolveIpv4("").ok());
}

TEST(Net, CarriesBytesBothWaysAndReportsAddresses) {
  Pair pair = Connected();
  std::string big(1 << 20, 'x');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31);
  // 1 MiB exceeds the socket buffers, so SendAll must loop while the other side reads.
  std::string got;
  std::thread reader([&] { got = ReceiveExactly(pair.server, big.size()); });
  ASSERT_TRUE(pair.client.SendAll(big.data(), big.size(), kWait).ok());
  reader.join();
  EXPECT_EQ(got, big);

  ASSERT_TRUE(pair.server.SendAll("pong", 4, kWait).ok());
  EXPECT_EQ(ReceiveExactly(pair.client, 4), "pong");
  EXPECT_EQ(ToText(*pair.client.PeerAddress()), "127.0.0.1");
  EXPECT_EQ(ToText(*pair.client.LocalAddress()), "127.0.0.1");
}

TEST(Net, ReceiveNeverWaitsAndReadinessFollowsTheStream) {
  Pair pair = Connected();
  char buffer[16];
  EXPECT_FALSE(pair.client.WaitReadable(0));
  EXPECT_EQ(pair.client.Receive(buffer, sizeof buffer).status, ReceiveStatus::WouldBlock);
  pair.server.Close();
  EXPECT_TRUE(pair.client.WaitReadable(kWait));
  EXPECT_EQ(pair.client.Receive(buffer, sizeof buffer).status, ReceiveStatus::Closed);
  TcpSocket never_opened;
  EXPECT_FALSE(never_opened.WaitReadable(0));
}

TEST(Net, SendingToAGonePeerFailsWithoutASignal) {
  Pair pair = Connected();
  pair.server.Close();
  std::string chunk(65536, 'y');
  Status status = Ok();
  // The first sends may still be buffered; the reset arrives within a few.
  for (int i = 0; i < 100 && status.ok(); ++i)
    status = pair.client.SendAll(chunk.data(), chunk.size(), kWait);
  EXPECT_FALSE(status.ok());
}

TEST(Net, RefusedConnectionIsAnError) {
  auto listener = TcpListener::ListenLoopback(0);
  ASSERT_TRUE(listener.ok());
  std::uint16_t port = listener->port();
  listener->Close();
  auto client = TcpSocket::Connect(kLoopback, port, kWait);
  ASSERT_FALSE(client.ok());
  EXPECT_NE(client.error().find("127.0.0.1:" + std::to_string(port)), std::string::npos);
}

TEST(Net, ListenerTakesOnlyTheLoopbackAddress) {
  auto listener = TcpListener::ListenLoopback(0);
  ASSERT_TRUE(listener.ok());
  EXPECT_FALSE(TcpSocket::Connect({127, 0, 0, 2}, listener->port(), kWait).ok());
}

// The peer never reads: once both sides' buffers are full, SendAll gives up at its bound and
// SendSome takes nothing, neither of them waiting longer than asked.
TEST(Net, SendsToAPeerThatDoesNotReadEndWithinTheirBound) {
  Pair pair = Connected();
  std::string chunk(1 << 20, 'z');
  Status status = Ok();
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 256 && status.ok(); ++i)
    status = pair.client.SendAll(chunk.data(), chunk.size(), 50);
  EXPECT_FALSE(status.ok());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(kWait / 1000));
  auto some = pair.client.SendSome(chunk.data(), chunk.size());
  ASSERT_TRUE(some.ok()) << some.error();
  EXPECT_EQ(*some, 0u);
}

// A listener whose queue of unaccepted connections is full drops further handshakes, so a
// connection attempt to it neither succeeds nor fails: StartConnect and FinishConnect(0) report
// it pending without waiting, and a bounded FinishConnect ends at its bound.
TEST(Net, ConnectingToAPeerThatDoesNotAnswerNeverWaits) {
  auto listener = TcpListener::ListenLoopback(0, 0);
  ASSERT_TRUE(listener.ok()) << listener.error();
  std::vector<TcpSocket> fillers;
  for (int i = 0; i < 4; ++i) {
    auto filler = TcpSocket::StartConnect(kLoopback, listener->port());
    ASSERT_TRUE(filler.ok()) << filler.error();
    fillers.push_back(std::move(*filler));
  }
  auto pending = TcpSocket::StartConnect(kLoopback, listener->port());
  ASSERT_TRUE(pending.ok()) << pending.error();
  auto now = pending->FinishConnect(0);
  ASSERT_TRUE(now.ok()) << now.error();
  EXPECT_FALSE(*now);
  auto later = pending->FinishConnect(200);
  ASSERT_TRUE(later.ok()) << later.error();
  EXPECT_FALSE(*later);

  // Once the listener takes what waits, the attempt completes in a later call.
  while (listener->WaitAcceptable(0)) (void)listener->Accept();
  listener->Close();
}

TEST(Net, StartedConnectionsFinishInALaterCall) {
  auto listener = TcpListener::ListenLoopback(0);
  ASSERT_TRUE(listener.ok());
  auto socket = TcpSocket::StartConnect(kLoopback, listener->port());
  ASSERT_TRUE(socket.ok()) << socket.error();
  auto connected = socket->FinishConnect(kWait);
  ASSERT_TRUE(connected.ok()) << connected.error();
  EXPECT_TRUE(*connected);

  std::uint16_t port = listener->port();
  listener->Close();
  auto refused = TcpSocket::StartConnect(kLoopback, port);
  // Loopback may refuse at once or in the next look; either way it is an error, never "pending".
  if (refused.ok()) {
    auto finished = refused->FinishConnect(kWait);
    EXPECT_FALSE(finished.ok());
  }
}

TEST(Net, PollReportsWhatEachSocketIsReadyFor) {
  Pair pair = Connected();
  ASSERT_TRUE(pair.client.SendAll("a", 1, kWait).ok());
  std::vector<Waiter> waiters(3);
  waiters[0].listener = &pair.listener;
  waiters[1].socket = &pair.server;
  waiters[2].socket = &pair.client;
  waiters[2].want_write = true;
  ASSERT_TRUE(Poll(waiters, kWait).ok());
  EXPECT_FALSE(waiters[0].readable);
  EXPECT_TRUE(waiters[1].readable);
  EXPECT_FALSE(waiters[2].readable);
  EXPECT_TRUE(waiters[2].writable);
  auto sent = pair.server.SendSome("bc", 2);
  ASSERT_TRUE(sent.ok());
  EXPECT_EQ(*sent, 2u);
}

}  // namespace
}  // namespace platform::net
