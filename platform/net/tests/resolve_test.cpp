// Name lookups inside a game frame: a name server that does not answer holds no call longer
// than a frame's small part, and answers that come later are found by later calls.
#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/net.h"

namespace platform::net {
namespace {

// A hang guard: each call takes at most kResolveWaitMs; without the bound, a name server that
// does not answer held a call for seconds.
constexpr auto kCallBound = std::chrono::seconds(1);

Result<Ipv4> TimedResolve(const std::string& host) {
  auto start = std::chrono::steady_clock::now();
  Result<Ipv4> address = ResolveIpv4(host);
  EXPECT_LT(std::chrono::steady_clock::now() - start, kCallBound) << host;
  return address;
}

TEST(Resolve, ANameServerThatDoesNotAnswerHoldsNoCallAndItsLateAnswerIsFound) {
  clock::FakeTicks ticks(5000);
  FakeNameServer names;
  for (int pass = 0; pass < 20; ++pass) {
    Result<Ipv4> address = TimedResolve("service.example");
    ASSERT_FALSE(address.ok());
    EXPECT_NE(address.error().find("still being looked up"), std::string::npos);
    ticks.Advance(16);
  }
  EXPECT_EQ(names.lookups(), 1);  // one lookup runs, however often the name is asked for

  names.Answer("service.example", Ipv4{10, 1, 2, 3});
  Result<Ipv4> address = TimedResolve("service.example");
  ASSERT_TRUE(address.ok()) << address.error();
  EXPECT_EQ(ToText(*address), "10.1.2.3");
  EXPECT_EQ(names.lookups(), 1);

  // Dotted addresses never ask the name server.
  EXPECT_EQ(ToText(*TimedResolve("127.0.0.9")), "127.0.0.9");
  EXPECT_FALSE(TimedResolve("").ok());
  EXPECT_EQ(names.lookups(), 1);
}

TEST(Resolve, AnswersAreKeptForAWhileAndTheOldAddressServesDuringTheNextLookup) {
  clock::FakeTicks ticks(5000);
  FakeNameServer names;
  names.Answer("a.example", Ipv4{10, 0, 0, 1});
  names.Answer("gone.example", Error{"no such name"});
  ASSERT_TRUE(TimedResolve("a.example").ok());
  EXPECT_FALSE(TimedResolve("gone.example").ok());
  EXPECT_EQ(names.lookups(), 2);

  ticks.Advance(2000);  // both still kept
  EXPECT_TRUE(TimedResolve("a.example").ok());
  EXPECT_FALSE(TimedResolve("gone.example").ok());
  EXPECT_EQ(names.lookups(), 2);

  ticks.Advance(2000);  // a failure is asked again after a few seconds
  EXPECT_FALSE(TimedResolve("gone.example").ok());
  EXPECT_EQ(names.lookups(), 3);

  // Past its minute a found address is looked up again. While the name server is silent the
  // old address serves; its new answer replaces it.
  names.Silence("a.example");
  ticks.Advance(57000);
  Result<Ipv4> old_address = TimedResolve("a.example");
  ASSERT_TRUE(old_address.ok()) << old_address.error();
  EXPECT_EQ(ToText(*old_address), "10.0.0.1");
  EXPECT_EQ(names.lookups(), 4);
  names.Answer("a.example", Ipv4{10, 0, 0, 2});
  EXPECT_EQ(ToText(*TimedResolve("a.example")), "10.0.0.2");
  EXPECT_EQ(names.lookups(), 4);
}

TEST(Resolve, ManyThreadsAskingShareOneLookup) {
  FakeNameServer names;
  std::vector<std::thread> askers;
  std::vector<int> found(8, 0);
  for (int t = 0; t < 8; ++t) {
    askers.emplace_back([&, t] {
      auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (std::chrono::steady_clock::now() < end) {
        if (auto address = TimedResolve("shared.example"); address.ok()) {
          found[static_cast<size_t>(t)] = (*address)[3];
          return;
        }
      }
    });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  names.Answer("shared.example", Ipv4{10, 0, 0, 7});
  for (std::thread& asker : askers) asker.join();
  EXPECT_EQ(found, std::vector<int>(8, 7));
  EXPECT_EQ(names.lookups(), 1);
}

// The system's own resolver through the background lookup comes, within a few calls, to what
// a blocking lookup of the same name gives on this machine: "localhost" is found where a hosts
// file names it and not found in a root without one; either way the answers agree.
TEST(Resolve, TheSystemResolverAgreesWithABlockingLookupWithinAFewCalls) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const auto start = std::chrono::steady_clock::now();
  const bool known = ::getaddrinfo("localhost", nullptr, &hints, &found) == 0;
  const auto took = std::chrono::steady_clock::now() - start;
  Ipv4 expected{};
  if (known) {
    std::memcpy(expected.data(), &reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr,
                4);
    ::freeaddrinfo(found);
  }

  // A hang guard far above the blocking lookup's own time.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30) + 10 * took;
  Result<Ipv4> address = Error{"not asked"};
  bool answered = false;
  while (!answered && std::chrono::steady_clock::now() < end) {
    address = TimedResolve("localhost");
    answered = address.ok() || address.error().find("still being looked up") == std::string::npos;
  }
  ASSERT_TRUE(answered) << address.error();
  ASSERT_EQ(address.ok(), known) << (address.ok() ? ToText(*address) : address.error());
  if (known) {
    EXPECT_EQ(ToText(*address), ToText(expected));
  }
}

}  // namespace
}  // namespace platform::net
