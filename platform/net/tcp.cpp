/*
 * Wraps IPv4 TCP sockets of the POSIX API so that a wait has a bound in milliseconds and system
 * errors come back as values carrying the errno text. A client goes through StartConnect and
 * FinishConnect, or through Connect, which chains the two; a server goes through ListenLoopback,
 * WaitAcceptable and Accept. After that, SendSome and Receive move whatever the kernel takes or
 * holds at once, and SendAll repeats SendSome until a deadline. Single-handle waits go through
 * WaitFor, while Poll watches many sockets and listeners together. Each socket or listener object
 * owns one handle, with -1 meaning none, and closes it on destruction.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/net.h"

namespace platform::net {
namespace {

// Callers build this in their return statement, before local sockets are destroyed, so the close
// in a destructor cannot overwrite errno first.
Error SystemError(const std::string& what, int error) {
  return Error{what + ": " + std::strerror(error)};
}

// The address bytes are already in network order, first octet first, so they are copied as they
// are; only the port needs swapping.
sockaddr_in ToSockaddr(const Ipv4& address, std::uint16_t port) {
  sockaddr_in result{};
  result.sin_family = AF_INET;
  result.sin_port = htons(port);
  std::memcpy(&result.sin_addr, address.data(), 4);
  return result;
}

Ipv4 FromSockaddr(const sockaddr_in& address) {
  Ipv4 result;
  std::memcpy(result.data(), &address.sin_addr, 4);
  return result;
}

// poll() for one handle, ending at the bound however often signals interrupt it: each signal
// only shortens the next wait to what is left. A negative bound looks only.
bool WaitFor(int handle, short events, int timeout_ms) {
  // poll() ignores a negative descriptor and would just sleep out the whole timeout, so a closed
  // handle is answered here at once.
  if (handle < 0) return false;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline =
      Clock::now() + std::chrono::milliseconds(std::max(timeout_ms, 0));
  pollfd entry{handle, events, 0};
  for (;;) {
    // Rounding up keeps the last fraction from becoming a busy loop: 0.4 ms left waits 1 ms, not
    // 0. Past the deadline the count is negative, which poll() would take as "wait forever", hence
    // the clamp to 0.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    int ready = ::poll(&entry, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
    // Hangup and error count as ready, so the caller goes on to the call that reports them instead
    // of waiting out its bound.
    if (ready >= 0) return ready > 0 && (entry.revents & (events | POLLHUP | POLLERR)) != 0;
    if (errno != EINTR) return false;
  }
}

void CloseHandle(int& handle) {
  if (handle >= 0) ::close(handle);
  handle = -1;
}

}  // namespace

std::string ToText(const Ipv4& address) {
  return std::to_string(address[0]) + "." + std::to_string(address[1]) + "." +
         std::to_string(address[2]) + "." + std::to_string(address[3]);
}

// --- TcpSocket ---------------------------------------------------------------------------------

TcpSocket::~TcpSocket() {
  Close();
}

// The source is left with -1, so its destructor does not close the handle that now belongs here.
TcpSocket::TcpSocket(TcpSocket&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

TcpSocket& TcpSocket::operator=(TcpSocket&& other) noexcept {
  // Without this check, assigning a socket to itself would close its own connection.
  if (this != &other) {
    Close();
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

Result<TcpSocket> TcpSocket::Connect(const Ipv4& address, std::uint16_t port, int timeout_ms) {
  auto socket = StartConnect(address, port);
  if (!socket) return Error{socket.error()};
  auto connected = socket->FinishConnect(timeout_ms);
  std::string target = ToText(address) + ":" + std::to_string(port);
  // An error means the attempt failed, while a false value means it was still pending at the
  // bound. Either return destroys the socket and so abandons the attempt.
  if (!connected) return Error{"cannot connect to " + target + ": " + connected.error()};
  if (!*connected) return Error{"cannot connect to " + target + ": timed out"};
  return socket;
}

Result<TcpSocket> TcpSocket::StartConnect(const Ipv4& address, std::uint16_t port) {
  // Non-blocking for its whole life: every wait below is a poll with a bound.
  TcpSocket socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!socket.is_open()) return SystemError("cannot create a TCP socket", errno);
  int on = 1;
  ::setsockopt(socket.handle_, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
  sockaddr_in peer = ToSockaddr(address, port);
  // EINPROGRESS is the normal answer of a non-blocking connect: the handshake goes on in the
  // kernel and FinishConnect picks up its outcome.
  if (::connect(socket.handle_, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0 &&
      errno != EINPROGRESS)
    return SystemError("cannot connect to " + ToText(address) + ":" + std::to_string(port), errno);
  return socket;
}

// False means still pending, and the call may be repeated. A socket turns writable when the
// handshake ends either way, so SO_ERROR has to tell success (0) from a refusal.
Result<bool> TcpSocket::FinishConnect(int timeout_ms) {
  if (!WaitFor(handle_, POLLOUT, timeout_ms)) return false;
  int error = 0;
  socklen_t length = sizeof error;
  ::getsockopt(handle_, SOL_SOCKET, SO_ERROR, &error, &length);
  if (error != 0) return Error{std::strerror(error)};
  return true;
}

// On failure part of the data may already have been sent, and the count is not reported. At least
// one send is tried even with a bound of 0, and a size of 0 succeeds without touching the socket.
Status TcpSocket::SendAll(const void* data, std::size_t size, int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    auto sent = SendSome(bytes, size);
    if (!sent) return Error{sent.error()};
    bytes += *sent;
    size -= *sent;
    // Checked before the deadline, so a last byte taken late still counts as success.
    if (size == 0) break;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return Error{"send failed: the peer did not take every byte in time"};
    // The result is not needed: the next SendSome finds out whether there is room, an error or
    // still nothing, and the check above ends the loop.
    if (*sent == 0) WaitFor(handle_, POLLOUT, static_cast<int>(left.count()));
  }
  return Ok();
}

Result<std::size_t> TcpSocket::SendSome(const void* data, std::size_t size) {
  for (;;) {
    // MSG_DONTWAIT is needed because sockets from Accept are not created non-blocking.
    // MSG_NOSIGNAL turns a send to a gone peer into an EPIPE error instead of a SIGPIPE that would
    // end the process by default.
    ssize_t sent = ::send(handle_, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent >= 0) return static_cast<std::size_t>(sent);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return std::size_t{0};
    return SystemError("send failed", errno);
  }
}

Received TcpSocket::Receive(void* buffer, std::size_t capacity) {
  for (;;) {
    ssize_t got = ::recv(handle_, buffer, capacity, MSG_DONTWAIT);
    if (got > 0) return {ReceiveStatus::Data, static_cast<std::size_t>(got)};
    // Zero bytes is how the stream reports its orderly end. Pass a capacity above 0, since an
    // empty read may also return 0.
    if (got == 0) return {ReceiveStatus::Closed, 0};
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return {ReceiveStatus::WouldBlock, 0};
    return {ReceiveStatus::Failed, 0};
  }
}

bool TcpSocket::WaitReadable(int timeout_ms) const {
  return WaitFor(handle_, POLLIN, timeout_ms);
}

Result<Ipv4> TcpSocket::LocalAddress() const {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (::getsockname(handle_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return SystemError("cannot read the local address", errno);
  return FromSockaddr(address);
}

Result<Ipv4> TcpSocket::PeerAddress() const {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (::getpeername(handle_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return SystemError("cannot read the peer address", errno);
  return FromSockaddr(address);
}

void TcpSocket::Close() {
  // Shutdown ends the connection itself, even if another descriptor still refers to it; close
  // alone would only drop this one.
  if (handle_ >= 0) ::shutdown(handle_, SHUT_RDWR);
  CloseHandle(handle_);
}

// --- TcpListener -------------------------------------------------------------------------------

TcpListener::~TcpListener() {
  Close();
}

TcpListener::TcpListener(TcpListener&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), port_(other.port_) {}

TcpListener& TcpListener::operator=(TcpListener&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = std::exchange(other.handle_, -1);
    port_ = other.port_;
  }
  return *this;
}

Result<TcpListener> TcpListener::ListenLoopback(std::uint16_t port, int backlog) {
  TcpListener listener;
  listener.handle_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listener.handle_ < 0) return SystemError("cannot create a TCP socket", errno);
  // Lets the port be bound again while earlier connections on it are still in TIME_WAIT.
  int on = 1;
  ::setsockopt(listener.handle_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address = ToSockaddr({127, 0, 0, 1}, port);
  std::string where = "127.0.0.1:" + std::to_string(port);
  if (::bind(listener.handle_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
    return SystemError("cannot listen on " + where, errno);
  if (::listen(listener.handle_, backlog) != 0)
    return SystemError("cannot listen on " + where, errno);
  // With port 0 the system picks a free port, so the real one is read back into the same struct.
  socklen_t length = sizeof address;
  ::getsockname(listener.handle_, reinterpret_cast<sockaddr*>(&address), &length);
  listener.port_ = ntohs(address.sin_port);
  return listener;
}

Result<TcpSocket> TcpListener::Accept() {
  for (;;) {
    int handle = ::accept4(handle_, nullptr, nullptr, SOCK_CLOEXEC);
    if (handle >= 0) return TcpSocket(handle);
    // A client that gave up while queued is skipped. With nobody waiting, the non-blocking
    // listener fails with EAGAIN, which is returned as an error, so call WaitAcceptable first.
    if (errno == EINTR || errno == ECONNABORTED) continue;
    return SystemError("accept failed", errno);
  }
}

bool TcpListener::WaitAcceptable(int timeout_ms) const {
  return WaitFor(handle_, POLLIN, timeout_ms);
}

void TcpListener::Close() {
  CloseHandle(handle_);
}

// --- Poll --------------------------------------------------------------------------------------

Status Poll(std::span<Waiter> waiters, int timeout_ms) {
  std::vector<pollfd> entries;
  entries.reserve(waiters.size());
  for (Waiter& waiter : waiters) {
    // A waiter with neither pointer set, or with a closed handle, gets a negative descriptor,
    // which poll() skips. It keeps its slot, so entries[i] still matches waiters[i].
    int handle = waiter.socket     ? waiter.socket->handle_
                 : waiter.listener ? waiter.listener->handle_
                                   : -1;
    short events = static_cast<short>(POLLIN | (waiter.want_write ? POLLOUT : 0));
    entries.push_back({handle, events, 0});
    // Cleared before the wait, so a call cut short by a signal returns Ok with nothing marked
    // ready. Unlike WaitFor, this does not resume the wait.
    waiter.readable = waiter.writable = false;
  }
  int ready = ::poll(entries.data(), entries.size(), std::max(timeout_ms, 0));
  if (ready < 0) return errno == EINTR ? Ok() : Status(SystemError("poll failed", errno));
  for (std::size_t i = 0; i < waiters.size(); ++i) {
    short revents = entries[i].revents;
    waiters[i].readable = (revents & (POLLIN | POLLHUP | POLLERR)) != 0;
    // POLLERR is reported even when not asked for, so a failed socket shows as writable without
    // want_write.
    waiters[i].writable = (revents & (POLLOUT | POLLERR)) != 0;
  }
  return Ok();
}

// --- Scheduling ----------------------------------------------------------------------------------

void YieldToWaitingThreads() {
  ::sched_yield();
}

}  // namespace platform::net
