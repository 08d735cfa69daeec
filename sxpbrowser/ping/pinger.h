// Round-trip times to game servers for the #ping element and the table element's PING values:
// one pinger for the whole browser sends ICMP echo requests, at most one every 4000 ms, to the
// hosts asked for within the last second, and keeps a smoothed round-trip time per host.
// Asking never waits: a host's first answers are 0 until a reply has come. Host thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "platform/net.h"

namespace sxpbrowser {

// The socket the pinger talks through (the system's ICMP socket; tests put their own in place).
class EchoSocket {
 public:
  virtual ~EchoSocket() = default;
  virtual bool Send(std::uint32_t address, std::span<const std::uint8_t> request) = 0;
  // One ICMP message without its IPv4 header, without waiting.
  virtual std::optional<platform::net::IcmpMessage> Receive() = 0;
};

struct PingTarget {
  std::uint32_t address;  // IPv4, network byte order as held in a socket address
  int lastSent;           // tick of the last echo request to this host; -1: none yet
  int lastAsked;          // tick of the last question for this host
  int roundTrip;          // smoothed round trip in ms; 0 until the first reply, then >= 1
};

struct Pinger {
  std::unique_ptr<EchoSocket> socket;
  bool ready = false;
  bool tried = false;               // set-up is attempted once per process
  std::vector<PingTarget> targets;  // every address ever asked for, in first-asked order
  // Position in `targets` by address: a table sorted by round trip asks for each of its rows.
  std::unordered_map<std::uint32_t, std::size_t> byAddress;
  int lastSend = 0;
};

extern Pinger g_Pinger;

// The smoothed round-trip time to `address` (network byte order) in ms, or 0 when none is
// known yet or the pinger could not be set up.
int PingHost(unsigned int address);

// The 16-byte echo request: type 8, code 0, checksum, identifier, sequence, the tick at which
// it was built, then "EEEE".
std::vector<std::uint8_t> BuildEchoRequest(std::uint16_t identifier, std::uint16_t sequence,
                                           std::uint32_t tick);

// Tests: the socket the next set-up opens, and a pinger as at load.
void SetEchoSocketFactory(std::function<std::unique_ptr<EchoSocket>()> factory);
void ResetPinger();

}  // namespace sxpbrowser
