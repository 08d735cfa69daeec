/*
 * Drives the pinger without a network: a fake socket records requests and hands back queued
 * replies, and a fake tick counter decides what time it is. The fixture owns the recorded
 * requests, the queue and the refusal switch, while the pinger owns the socket that refers to
 * them. PingHost does the polling, so nothing is sent or read until a test moves the clock and
 * asks again, either once with AskAt or in 16 ms steps with AskEveryFrame. The pinger is global,
 * so it is reset before and after each fixture test.
 */
#include "sxpbrowser/ping/pinger.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <deque>

#include "platform/clock.h"

namespace sxpbrowser {
namespace {

constexpr std::uint32_t kHostA = 0x0100000A;  // 10.0.0.1 as held in a socket address
constexpr std::uint32_t kHostB = 0x0200000A;  // 10.0.0.2

struct Sent {
  int tick;
  std::uint32_t address;
  std::vector<std::uint8_t> request;
};

// Records the requests and hands out replies queued by the test.
class FakeSocket : public EchoSocket {
 public:
  // Holds references, so a test can still inspect and change the data after the pinger has taken
  // ownership of the socket.
  FakeSocket(std::vector<Sent>& sent, std::deque<platform::net::IcmpMessage>& replies, bool& refuse)
      : sent_(sent), replies_(replies), refuse_(refuse) {}
  bool Send(std::uint32_t address, std::span<const std::uint8_t> request) override {
    if (refuse_) return false;
    sent_.push_back({static_cast<int>(platform::clock::GetTickCount()), address,
                     std::vector(request.begin(), request.end())});
    return true;
  }
  std::optional<platform::net::IcmpMessage> Receive() override {
    if (replies_.empty()) return std::nullopt;
    auto reply = replies_.front();
    replies_.pop_front();
    return reply;
  }

 private:
  std::vector<Sent>& sent_;
  std::deque<platform::net::IcmpMessage>& replies_;
  bool& refuse_;
};

class PingerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPinger();
    // Takes effect because ResetPinger has cleared `tried`: the next PingHost sets up again and
    // calls this.
    SetEchoSocketFactory([this] { return std::make_unique<FakeSocket>(sent_, replies_, refuse_); });
  }
  void TearDown() override {
    // Destroys the fake socket while the members it refers to still exist.
    ResetPinger();
    // Replaces the factory that captured this fixture, which is about to be destroyed.
    SetEchoSocketFactory([] { return nullptr; });
  }

  // The reply to `request` from `address`, as the host would send it.
  void Reply(std::uint32_t address, std::vector<std::uint8_t> request) {
    // Turns the request (type 8) into a reply (type 0). The tick inside stays, so the round trip
    // counts from when the request was built.
    request[0] = 0;
    platform::net::IcmpMessage reply;
    std::memcpy(reply.from.data(), &address, 4);
    reply.bytes = std::move(request);
    replies_.push_back(std::move(reply));
  }
  // Asks for host A at `tick`.
  int AskAt(std::uint32_t tick) {
    ticks_.Set(tick);
    return PingHost(kHostA);
  }
  // Asks for host A until the first request has gone out (the first poll only starts the clock).
  Sent FirstRequest() {
    AskAt(100000);
    // The earliest poll that can act. lastSend is still 0, so the 4000 ms gap has long passed and
    // the request leaves at tick 100010.
    AskAt(100010);
    EXPECT_EQ(sent_.size(), 1u);
    return sent_.empty() ? Sent{} : sent_[0];
  }
  static std::vector<std::uint8_t> WithTick(std::vector<std::uint8_t> message, std::uint32_t tick) {
    // Overwrites bytes 8 to 11, low byte first. A later tick makes the measured round trip
    // shorter.
    for (int i = 0; i < 4; ++i) message[8 + i] = static_cast<std::uint8_t>(tick >> (8 * i));
    return message;
  }
  // Asks for `hosts` every 16 ms until `until`.
  void AskEveryFrame(std::initializer_list<std::uint32_t> hosts, std::uint32_t until) {
    // Stops at the first step on or after `until`, so the clock may end up to 15 ms beyond it.
    while (platform::clock::GetTickCount() < until) {
      for (auto host : hosts) PingHost(host);
      ticks_.Advance(16);
    }
  }

  platform::clock::FakeTicks ticks_{100000};
  std::vector<Sent> sent_;
  std::deque<platform::net::IcmpMessage> replies_;
  bool refuse_ = false;
};

TEST(EchoRequest, LayoutAndChecksum) {
  const auto request = BuildEchoRequest(0x1234, 7, 0xA1B2C3D4);
  const std::vector<std::uint8_t> expected{8,    0,    0,    0,    0x34, 0x12, 7,   0,
                                           0xD4, 0xC3, 0xB2, 0xA1, 'E',  'E',  'E', 'E'};
  ASSERT_EQ(request.size(), 16u);
  EXPECT_EQ(std::vector(request.begin() + 4, request.end()),
            std::vector(expected.begin() + 4, expected.end()));
  // Summed with its checksum, a message adds up to all ones.
  std::uint32_t sum = 0;
  // Adds the pairs high byte first, the opposite of the builder. Here the other fields fold to
  // 0x5502 and the checksum bytes AA FD add 0xAAFD, which gives 0xFFFF.
  for (std::size_t i = 0; i < 16; i += 2) sum += request[i] << 8 | request[i + 1];
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  EXPECT_EQ(sum, 0xFFFFu);
}

TEST_F(PingerTest, FirstQuestionRecordsTheHostAndTheRequestFollowsLater) {
  EXPECT_EQ(PingHost(kHostA), 0);
  ASSERT_EQ(g_Pinger.targets.size(), 1u);
  EXPECT_EQ(g_Pinger.targets[0].lastSent, -1);
  EXPECT_TRUE(sent_.empty());
  AskEveryFrame({kHostA}, 100000 + 200);
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_EQ(sent_[0].address, kHostA);
  // The next one waits more than 4000 ms after it.
  AskEveryFrame({kHostA}, sent_[0].tick + 4000);
  EXPECT_EQ(sent_.size(), 1u);
  // The first request left at 100016. The frame at 104016 is exactly 4000 ms later and still too
  // early; the one at 104032 sends.
  AskEveryFrame({kHostA}, sent_[0].tick + 4030);
  ASSERT_EQ(sent_.size(), 2u);
  EXPECT_GT(sent_[1].tick - sent_[0].tick, 4000);
}

TEST_F(PingerTest, TwoHostsAreAskedAlternately) {
  AskEveryFrame({kHostA, kHostB}, 100000 + 20000);
  ASSERT_GE(sent_.size(), 4u);
  for (std::size_t i = 0; i < sent_.size(); ++i) {
    EXPECT_EQ(sent_[i].address, i % 2 == 0 ? kHostA : kHostB) << i;
    if (i >= 2) {
      // Requests are 4016 ms apart, the first 16 ms step beyond 4000, so a host's turn comes round
      // every 8032 ms.
      EXPECT_NEAR(sent_[i].tick - sent_[i - 2].tick, 8000, 40) << i;
    }
  }
  // A host nobody asks for any more is left alone.
  const auto before = sent_.size();
  // Host A still counts as recently asked for during the first second, but B has waited longer and
  // takes the request that falls in it.
  AskEveryFrame({kHostB}, platform::clock::GetTickCount() + 12000);
  for (std::size_t i = before; i < sent_.size(); ++i) EXPECT_EQ(sent_[i].address, kHostB);
}

TEST_F(PingerTest, RepliesAreSmoothed) {
  const Sent first = FirstRequest();
  Reply(kHostA, first.request);
  EXPECT_EQ(AskAt(first.tick + 100), 100);
  // PingHost polls before it stamps the question. Without this call host A would count as last
  // asked for 4001 ms before the next one, and no second request would go out.
  AskAt(first.tick + 3500);  // asked within the last second: pinged again
  AskAt(first.tick + 4101);
  ASSERT_EQ(sent_.size(), 2u);
  const Sent second = sent_[1];
  Reply(kHostA, second.request);
  // (100 * 3 + 200) / 4
  EXPECT_EQ(AskAt(second.tick + 200), 125);
  // (125 * 3 + 0) / 4
  Reply(kHostA, WithTick(second.request, second.tick + 210));
  EXPECT_EQ(AskAt(second.tick + 210), 93);
}

TEST_F(PingerTest, ZeroMillisecondReplyIsStoredAsOne) {
  const Sent first = FirstRequest();
  // The tick in the reply equals the tick at which it is read, so the measured time is 0, which on
  // its own would mean "no reply yet".
  Reply(kHostA, WithTick(first.request, first.tick + 20));
  EXPECT_EQ(AskAt(first.tick + 20), 1);
}

TEST_F(PingerTest, ForeignShortAndLateRepliesAreIgnored) {
  const Sent first = FirstRequest();
  auto other_process = first.request;
  // Flips the low byte of the identifier, so the reply looks like the answer to another process.
  other_process[4] ^= 0xFF;
  auto short_reply = first.request;
  // Ends before the tick field at bytes 8 to 11.
  short_reply.resize(8);
  Reply(kHostA, other_process);
  Reply(kHostA, short_reply);
  replies_.push_back({{10, 0, 0, 1}, first.request});  // type 8: not a reply
  Reply(kHostA, first.request);                        // read 4000 ms after it was sent
  // A poll reads one message, so these three calls use up the first three and leave the last for
  // +4000, where its round trip just reaches the limit.
  for (int tick : {10, 20, 30}) AskAt(first.tick + tick);
  EXPECT_EQ(AskAt(first.tick + 4000), 0);
  EXPECT_TRUE(replies_.empty());
}

TEST_F(PingerTest, CallsWithinTenMillisecondsOnlyLookUp) {
  const Sent first = FirstRequest();
  Reply(kHostA, first.request);
  EXPECT_EQ(AskAt(first.tick + 9), 0);
  // The poll was skipped, so the reply is still queued; one millisecond later it is read and
  // counts as 10 ms.
  EXPECT_EQ(replies_.size(), 1u);
  EXPECT_EQ(AskAt(first.tick + 10), 10);
}

TEST_F(PingerTest, FailedSendTriesAgainSooner) {
  refuse_ = true;
  AskEveryFrame({kHostA}, 100000 + 200);
  // The refused try set lastSend 900 ms back, so this recovers its tick, 100016. The first frame
  // more than 3100 ms after that is 103120.
  const int failed_at = g_Pinger.lastSend + 900;
  refuse_ = false;
  AskEveryFrame({kHostA}, failed_at + 3200);
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_NEAR(sent_[0].tick - failed_at, 3100, 20);
}

TEST_F(PingerTest, RefusedSocketAnswersZeroForever) {
  SetEchoSocketFactory([] { return nullptr; });
  EXPECT_EQ(PingHost(kHostA), 0);
  EXPECT_TRUE(g_Pinger.tried);
  EXPECT_FALSE(g_Pinger.ready);
  // PingHost returns before it records a host when there is no socket.
  EXPECT_TRUE(g_Pinger.targets.empty());
  // A working factory changes nothing now, because `tried` stays set until a reset.
  SetEchoSocketFactory([this] { return std::make_unique<FakeSocket>(sent_, replies_, refuse_); });
  AskEveryFrame({kHostA}, 100000 + 10000);
  EXPECT_TRUE(sent_.empty());
}

}  // namespace
}  // namespace sxpbrowser
