/*
 * Measures round trips to hosts over ICMP, doing all of its work inside PingHost calls, with no
 * thread or timer of its own. Once a socket is open, a call first runs Poll, which at intervals of
 * 10 ms or more reads one reply and may then send one request, and afterwards looks its host up in
 * g_Pinger. A request carries its own send tick, so a reply is timed from its bytes alone and no
 * list of open requests is kept. The first call opens the socket through a replaceable factory, so
 * a substitute must be set before it.
 */
#include "sxpbrowser/ping/pinger.h"

#include <unistd.h>

#include <cstring>

#include "platform/clock.h"
#include "sxpbrowser/little_endian.h"

namespace sxpbrowser {

Pinger g_Pinger;

namespace {

constexpr int kSendInterval = 4000;  // ms between two requests, whatever the number of hosts
// A refused send is booked as 900 ms old, so the next try comes once more than 4000 - 900 = 3100
// ms have passed.
constexpr int kFailedSendCredit = 900;
constexpr int kAskedRecently = 1000;
constexpr int kPollInterval = 10;
constexpr int kLongestRoundTrip = 4000;
constexpr std::uint8_t kEchoRequest = 8;
constexpr std::uint8_t kEchoReply = 0;

std::uint16_t g_sequence = 0;
int g_lastPoll = 0;

class SystemEchoSocket : public EchoSocket {
 public:
  explicit SystemEchoSocket(platform::net::IcmpSocket socket) : socket_(std::move(socket)) {}
  bool Send(std::uint32_t address, std::span<const std::uint8_t> request) override {
    platform::net::Ipv4 target;
    std::memcpy(target.data(), &address, 4);
    return socket_.SendTo(target, request).ok();
  }
  std::optional<platform::net::IcmpMessage> Receive() override { return socket_.Receive(); }

 private:
  platform::net::IcmpSocket socket_;
};

std::unique_ptr<EchoSocket> OpenSystemSocket() {
  auto socket = platform::net::IcmpSocket::Open();
  if (!socket) return nullptr;
  return std::make_unique<SystemEchoSocket>(std::move(*socket));
}

// The static is built on first use, so the factory can be set or read whatever the order in which
// global objects are constructed.
std::function<std::unique_ptr<EchoSocket>()>& SocketFactory() {
  static std::function<std::unique_ptr<EchoSocket>()> factory = OpenSystemSocket;
  return factory;
}

int Now() {
  return static_cast<int>(platform::clock::GetTickCount());
}

// Tick differences are signed 32-bit, so they stay right across the counter's wrap.
int Since(int now, int then) {
  // Subtracted as unsigned because that may wrap where int overflow is undefined: from 0x7FFFFFFE
  // to 0x80000008 gives 10.
  return static_cast<int>(static_cast<std::uint32_t>(now) - static_cast<std::uint32_t>(then));
}

std::uint16_t Identifier() {
  return static_cast<std::uint16_t>(::getpid());
}

void SetUp() {
  // Marks the attempt even if it fails: a socket that did not open is not tried again until
  // ResetPinger.
  g_Pinger.tried = true;
  g_Pinger.socket = SocketFactory()();
  g_Pinger.ready = g_Pinger.socket != nullptr;
}

void TakeReply(int now) {
  auto reply = g_Pinger.socket->Receive();
  // Shorter than the request's tick field: not one of ours, and nothing to read.
  if (!reply || reply->bytes.size() < 12) return;
  const std::uint8_t* icmp = reply->bytes.data();
  if (icmp[0] != kEchoReply || ReadU16(icmp + 4) != Identifier()) return;
  const int round_trip = Since(now, static_cast<int>(ReadU32(icmp + 8)));
  if (round_trip >= kLongestRoundTrip) return;
  std::uint32_t from;
  std::memcpy(&from, reply->from.data(), 4);
  auto found = g_Pinger.byAddress.find(from);
  if (found == g_Pinger.byAddress.end()) return;
  PingTarget& target = g_Pinger.targets[found->second];
  // The first reply counts in full, later ones a quarter: 100 followed by 200 gives (300 + 200) >>
  // 2 = 125. 0 is kept for "no reply yet", so a result below 1 is stored as 1.
  int smoothed = target.roundTrip == 0 ? round_trip : (target.roundTrip * 3 + round_trip) >> 2;
  target.roundTrip = smoothed < 1 ? 1 : smoothed;
}

// The host asked for within the last second that waited longest: one never pinged first.
PingTarget* NextTarget(int now) {
  PingTarget* oldest = nullptr;
  for (PingTarget& target : g_Pinger.targets) {
    if (Since(now, target.lastAsked) >= kAskedRecently) continue;
    if (target.lastSent == -1) return &target;
    if (oldest == nullptr || Since(target.lastSent, oldest->lastSent) < 0) oldest = &target;
  }
  return oldest;
}

void SendRequest(int now) {
  if (Since(now, g_Pinger.lastSend) <= kSendInterval) return;
  PingTarget* target = NextTarget(now);
  // lastSend stays untouched here, so a host asked for later need not wait another interval.
  if (target == nullptr) return;
  const auto request =
      BuildEchoRequest(Identifier(), g_sequence++, static_cast<std::uint32_t>(now));
  // On failure lastSent is left alone, so the host keeps its place in the order.
  if (g_Pinger.socket->Send(target->address, request)) {
    g_Pinger.lastSend = now;
    target->lastSent = now;
  } else {
    g_Pinger.lastSend = now - kFailedSendCredit;
  }
}

void Poll() {
  const int now = Now();
  // The first poll only starts the clock; its difference is 0, so it returns on the next line.
  if (g_lastPoll == 0) g_lastPoll = now;
  if (Since(now, g_lastPoll) < kPollInterval) return;
  g_lastPoll = now;
  TakeReply(now);
  SendRequest(now);
}

}  // namespace

std::vector<std::uint8_t> BuildEchoRequest(std::uint16_t identifier, std::uint16_t sequence,
                                           std::uint32_t tick) {
  std::vector<std::uint8_t> request{kEchoRequest,
                                    0,
                                    0,
                                    0,
                                    static_cast<std::uint8_t>(identifier),
                                    static_cast<std::uint8_t>(identifier >> 8),
                                    static_cast<std::uint8_t>(sequence),
                                    static_cast<std::uint8_t>(sequence >> 8),
                                    static_cast<std::uint8_t>(tick),
                                    static_cast<std::uint8_t>(tick >> 8),
                                    static_cast<std::uint8_t>(tick >> 16),
                                    static_cast<std::uint8_t>(tick >> 24),
                                    'E',
                                    'E',
                                    'E',
                                    'E'};
  // The Internet checksum's one's-complement sum comes out the same in either byte order.
  std::uint32_t sum = 0;
  // The checksum bytes are still 0 here. For identifier 0x1234, sequence 7 and tick 0xA1B2C3D4 the
  // sum is 0x20253, folded 0x0255, inverted 0xFDAA, stored as AA FD.
  for (std::size_t i = 0; i < request.size(); i += 2) sum += ReadU16(&request[i]);
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  request[2] = static_cast<std::uint8_t>(~sum);
  request[3] = static_cast<std::uint8_t>(~sum >> 8);
  return request;
}

int PingHost(unsigned int address) {
  if (!g_Pinger.ready && !g_Pinger.tried) SetUp();
  if (!g_Pinger.ready) return 0;
  Poll();
  const int now = Now();
  // The map keeps a position, not a pointer, because push_back may move the targets.
  auto [found, added] = g_Pinger.byAddress.try_emplace(address, g_Pinger.targets.size());
  if (added) {
    g_Pinger.targets.push_back({address, -1, now, 0});
    return 0;
  }
  PingTarget& target = g_Pinger.targets[found->second];
  // Stamped after Poll, so a host left unasked for a second becomes eligible again only at a later
  // poll.
  target.lastAsked = now;
  return target.roundTrip;
}

void SetEchoSocketFactory(std::function<std::unique_ptr<EchoSocket>()> factory) {
  SocketFactory() = std::move(factory);
}

void ResetPinger() {
  g_Pinger = Pinger{};
  g_sequence = 0;
  g_lastPoll = 0;
}

}  // namespace sxpbrowser
