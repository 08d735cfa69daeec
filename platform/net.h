// TCP sockets for the system's network client and the stand-in services, name lookups, and an
// ICMP socket for echo requests.
//
// IPv4 only, as the system's peers are. Nothing here raises SIGPIPE: a send to a peer that has
// gone fails with an error instead. Nothing waits without a bound: receives never wait (a caller
// checks readiness first with WaitReadable), SendSome sends what fits at once, SendAll and
// Connect give up after the time they are given, StartConnect + FinishConnect make a
// connection across calls that each only look, for a caller that must never wait on a peer, and
// a name lookup waits at most kResolveWaitMs. Every wait ends at its bound however many signals
// interrupt it, and a negative bound means "look only", never "no limit".
//
// Errors are Result values with one line naming the operation and the system's reason.
// A socket object belongs to one thread at a time; different sockets may be used concurrently.
// Name lookups are thread-safe.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/result.h"

namespace platform::net {

// An IPv4 address in network byte order (127.0.0.1 is {127, 0, 0, 1}).
using Ipv4 = std::array<std::uint8_t, 4>;

// How long ResolveIpv4 waits for the system's answer at most: a small part of a game frame.
inline constexpr int kResolveWaitMs = 10;

// The first IPv4 address of a host name or dotted address, for callers inside a game frame as
// well. A dotted address is read at once. A name is looked up in the background: the call waits
// at most kResolveWaitMs for the answer and otherwise reports that the name is still being
// looked up, and a later call for the same name takes the answer when it has come. Answers are
// kept for a while (a found address a minute, a failure a few seconds); while a kept address is
// being looked up again, the call answers with it.
Result<Ipv4> ResolveIpv4(const std::string& host);

// Tests: replaces the system's name lookups until the object goes away, like a name server
// that answers a name only once the test gives its answer (never, when it gives none). Answers
// kept from before are forgotten when the fake comes and when it goes.
class FakeNameServer {
 public:
  FakeNameServer();
  ~FakeNameServer();
  FakeNameServer(const FakeNameServer&) = delete;
  FakeNameServer& operator=(const FakeNameServer&) = delete;

  // Answers every lookup of `host`, those already waiting and those to come.
  void Answer(const std::string& host, Result<Ipv4> answer);
  // Stops answering `host`: lookups from now on wait for the next Answer.
  void Silence(const std::string& host);
  // How many lookups have been started since the fake came.
  int lookups() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

// "a.b.c.d"
std::string ToText(const Ipv4& address);

struct Waiter;

enum class ReceiveStatus {
  Data,        // `bytes` bytes arrived
  WouldBlock,  // nothing there yet
  Closed,      // the peer ended the stream
  Failed,      // the connection broke (reset, not connected, ...)
};

struct Received {
  ReceiveStatus status;
  std::size_t bytes;  // only for Data
};

// A connected TCP stream. Move-only; closes itself when it goes away.
class TcpSocket {
 public:
  TcpSocket() = default;
  ~TcpSocket();
  TcpSocket(TcpSocket&& other) noexcept;
  TcpSocket& operator=(TcpSocket&& other) noexcept;
  TcpSocket(const TcpSocket&) = delete;
  TcpSocket& operator=(const TcpSocket&) = delete;

  // Connects to `address`:`port` with keep-alive on, giving up after `timeout_ms`.
  static Result<TcpSocket> Connect(const Ipv4& address, std::uint16_t port, int timeout_ms);
  // Starts connecting to `address`:`port` with keep-alive on and returns without waiting; an
  // error only when the attempt fails at once (a refusal on loopback, no route, ...).
  static Result<TcpSocket> StartConnect(const Ipv4& address, std::uint16_t port);
  // For a socket from StartConnect, until it reports true or an error: true once the connection
  // is made, false while the peer has not answered after `timeout_ms` (0: look only), an error
  // when the attempt failed.
  Result<bool> FinishConnect(int timeout_ms);

  bool is_open() const { return handle_ >= 0; }

  // Sends every byte, waiting while the peer's window is full; an error when they are not all
  // out within `timeout_ms` (how many went out is then unknown: the stream is no longer usable).
  Status SendAll(const void* data, std::size_t size, int timeout_ms);
  // Sends what the socket takes now without waiting; 0 when it takes nothing.
  Result<std::size_t> SendSome(const void* data, std::size_t size);
  // Takes what has arrived, at most `capacity` bytes, without waiting.
  Received Receive(void* buffer, std::size_t capacity);

  // True when Receive would not report WouldBlock (data, end of stream or a broken connection)
  // within `timeout_ms` (0 or less: look only). False for a socket that is not open.
  bool WaitReadable(int timeout_ms) const;

  // The addresses the connection uses.
  Result<Ipv4> LocalAddress() const;
  Result<Ipv4> PeerAddress() const;

  // Shuts the stream down in both directions and closes it; a closed socket stays closed.
  void Close();

 private:
  friend class TcpListener;
  friend Status Poll(std::span<Waiter> waiters, int timeout_ms);
  explicit TcpSocket(int handle) : handle_(handle) {}
  int handle_ = -1;
};

// A listening socket on the loopback address 127.0.0.1 only.
class TcpListener {
 public:
  TcpListener() = default;
  ~TcpListener();
  TcpListener(TcpListener&& other) noexcept;
  TcpListener& operator=(TcpListener&& other) noexcept;
  TcpListener(const TcpListener&) = delete;
  TcpListener& operator=(const TcpListener&) = delete;

  // Listens on 127.0.0.1:`port`; port 0 picks a free port (see port()). `backlog` bounds the
  // connections that wait to be accepted (the system may raise or cap it).
  static Result<TcpListener> ListenLoopback(std::uint16_t port, int backlog = kLargeBacklog);
  static constexpr int kLargeBacklog = 4096;

  std::uint16_t port() const { return port_; }
  // Takes one waiting connection without waiting; an error when none is waiting.
  Result<TcpSocket> Accept();
  // True when a connection is waiting within `timeout_ms`.
  bool WaitAcceptable(int timeout_ms) const;
  void Close();

 private:
  friend Status Poll(std::span<Waiter> waiters, int timeout_ms);
  int handle_ = -1;
  std::uint16_t port_ = 0;
};

// One socket of a Poll call: what to wait for and, afterwards, what it is ready for.
struct Waiter {
  const TcpSocket* socket = nullptr;      // either a socket ...
  const TcpListener* listener = nullptr;  // ... or a listener
  bool want_write = false;                // also wait until a send would take bytes
  bool readable = false;                  // out: Receive/Accept would not wait
  bool writable = false;                  // out: SendSome would take bytes
};

// Waits up to `timeout_ms` (0 or less: look only) until one of the waiters is ready and fills in
// what each is ready for. An interrupting signal ends the wait early with nothing ready.
Status Poll(std::span<Waiter> waiters, int timeout_ms);

// Lets threads that wait for this processor run before the caller goes on. A loopback peer
// woken by the caller's send or receive is often put on the caller's own processor, where it
// would otherwise wait for the end of the caller's time slice; a caller that keeps polling for
// that peer's answer gives way to it once per poll. Returns at once when no thread waits.
void YieldToWaitingThreads();

// One ICMP message as it arrived, its IPv4 header removed.
struct IcmpMessage {
  Ipv4 from;
  std::vector<std::uint8_t> bytes;
};

// A non-blocking ICMP socket for echo requests. Where the process may open a raw socket it is
// one; elsewhere it is the system's unprivileged ping socket, which takes only echo requests,
// delivers only the replies to this socket and puts an identifier of its own into the requests:
// replies come back with the identifier the caller sent, so both kinds look alike. Move-only.
class IcmpSocket {
 public:
  IcmpSocket() = default;
  ~IcmpSocket();
  IcmpSocket(IcmpSocket&& other) noexcept;
  IcmpSocket& operator=(IcmpSocket&& other) noexcept;
  IcmpSocket(const IcmpSocket&) = delete;
  IcmpSocket& operator=(const IcmpSocket&) = delete;

  // An error when the system refuses both kinds.
  static Result<IcmpSocket> Open();

  // Sends one ICMP message (header included, checksum filled in by the caller).
  Status SendTo(const Ipv4& address, std::span<const std::uint8_t> message);
  // One message without waiting; nullopt when none is there or it is too short to hold an ICMP
  // header.
  std::optional<IcmpMessage> Receive();

 private:
  explicit IcmpSocket(int handle, bool raw) : handle_(handle), raw_(raw) {}

  int handle_ = -1;
  bool raw_ = false;
  std::optional<std::array<std::uint8_t, 2>> sent_identifier_;  // ping sockets only
};

}  // namespace platform::net
