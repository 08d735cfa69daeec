// The loopback online service: speaks the tw_server wire format (12-byte header, zlib payload)
// on 127.0.0.1 and answers each request's command list from one folder (answer.h says what it
// answers), the way the game's service answers pages and files.
//
// One thread (Run) serves every connection without ever blocking on one of them, and makes every
// answer itself, so no hand-off between threads sits in a round trip. Requests whose files hold
// at most 64 KiB are answered whole as they arrive; a larger answer has its files read and its
// command list built at once, and is then compressed a step per pass, connections taking the
// passes' steps in a rotating order, so one client's large files never hold another client's
// small ones. Each connection's answers still go out in the order of its requests. What a peer
// can make the service hold is bounded:
//   - a request may declare at most kMaxRequestLength bytes (packed and expanded), and its
//     buffer grows only with the bytes that actually arrive;
//   - a connection has at most kMaxWaitingAnswers requests being answered; beyond that its
//     further requests wait unread in the network;
//   - at most kMostLargeAnswers large answers are being made at once, one per connection; the
//     other connections with one wait their turn in the order they asked, and a large answer's
//     files may hold at most a message's bound (kMaxMessageLength) together;
//   - a connection whose unsent answers would pass kMaxQueuedOutput is dropped (it stopped
//     reading); one answer larger than that on its own still goes;
//   - a message must arrive whole within kMessageTimeLimitMs of the pass that first saw part
//     of it, or its connection is dropped (the clock stops while the connection is paused);
//   - past the process's handle limit the service keeps a few handles spare for the files it
//     answers with, closes the connection that waited the longest with nothing to answer (idle,
//     or holding part of a message) to let a new one in, and otherwise stops accepting for a
//     growing while instead of retrying at once.
// Another thread stops the service through the flag given to Run.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <limits>
#include <memory>
#include <vector>

#include "platform/net.h"
#include "platform/result.h"

namespace online_service {

// Far above any request the browser builds (a few names), far below what would let a peer make
// the service inflate a large buffer per request.
inline constexpr std::uint32_t kMaxRequestLength = 1u << 20;
inline constexpr std::size_t kMaxWaitingAnswers = 16;
inline constexpr std::size_t kMaxQueuedOutput = 16u << 20;
// Each holds its files' bytes and their compressed form, up to a message's bound each.
inline constexpr std::size_t kMostLargeAnswers = 4;
// Far above what a request of kMaxRequestLength takes on loopback, even on a busy machine.
inline constexpr std::uint32_t kMessageTimeLimitMs = 10000;

class Service {
 public:
  // Listens on 127.0.0.1:`port` (0: a free port) and answers from `root`.
  static platform::Result<std::unique_ptr<Service>> Start(std::uint16_t port,
                                                          std::filesystem::path root);
  ~Service();

  std::uint16_t port() const { return listener_.port(); }

  // Serves until `stop` becomes true (checked at least every 50 ms).
  void Run(const std::atomic<bool>& stop);

 private:
  struct Answer;
  struct Connection;
  using TimePoint = std::chrono::steady_clock::time_point;

  Service(platform::net::TcpListener listener, std::filesystem::path root);
  void AcceptWaiting();
  // Closes the connection that waited the longest with nothing to answer, among those with no
  // bytes waiting to be read unless `even_unread`; false when there is none.
  bool EvictIdlest(bool even_unread);
  void BackOffAccepting();
  // Each false when the connection is over (closed, broken, impossible header, or it let its
  // answers pile up).
  bool ReadFrom(Connection& connection);
  bool TakeRequests(Connection& connection);
  void StartLargeAnswers();
  void StepLargeAnswer(Connection& connection);
  bool CollectAnswers(Connection& connection);
  bool WriteTo(Connection& connection);
  bool MessageInTime(Connection& connection, std::uint32_t now);
  // Gives back the turn or the place among the large answers that the connection holds.
  void Forget(const Connection& connection);

  platform::net::TcpListener listener_;
  std::filesystem::path root_;
  std::vector<std::unique_ptr<Connection>> connections_;
  std::uint64_t next_connection_id_ = 1;
  std::size_t first_served_ = 0;  // where this pass's rotating order starts
  // Connections whose next large answer waits to be started, in the order they asked.
  std::deque<Connection*> turns_;
  std::size_t large_in_progress_ = 0;
  // At most this many connections once the handle limit was met; a new one displaces the
  // idlest.
  std::size_t connection_ceiling_ = std::numeric_limits<std::size_t>::max();
  TimePoint accept_resume_{};  // the listener is not looked at before this
  int accept_backoff_ms_ = 0;  // the last wait; grows while accepting stays impossible
};

}  // namespace online_service
