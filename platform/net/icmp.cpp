/*
 * Sends and receives single ICMP messages over either a raw socket or a ping socket, and hides the
 * differences between them. Open settles the kind once; SendTo and Receive then branch on it. On a
 * ping socket, SendTo remembers the identifier of its latest message and Receive writes it back
 * into echo replies, so the two share that state.
 */
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/net.h"

namespace platform::net {
namespace {

constexpr std::size_t kIcmpHeader = 8;
constexpr std::uint8_t kEchoReply = 0;

}  // namespace

IcmpSocket::~IcmpSocket() {
  if (handle_ >= 0) ::close(handle_);
}

IcmpSocket::IcmpSocket(IcmpSocket&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)),
      raw_(other.raw_),
      sent_identifier_(other.sent_identifier_) {}

IcmpSocket& IcmpSocket::operator=(IcmpSocket&& other) noexcept {
  if (this != &other) {
    if (handle_ >= 0) ::close(handle_);
    handle_ = std::exchange(other.handle_, -1);
    raw_ = other.raw_;
    sent_identifier_ = other.sent_identifier_;
  }
  return *this;
}

// Raw is tried first and the ping socket only when that is refused. When both fail, the reason
// given is the second one's, as errno holds the last failure.
Result<IcmpSocket> IcmpSocket::Open() {
  for (int type : {SOCK_RAW, SOCK_DGRAM}) {
    int handle = ::socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (handle >= 0) return IcmpSocket(handle, type == SOCK_RAW);
  }
  return Error{std::string("cannot open an ICMP socket: ") + std::strerror(errno)};
}

Status IcmpSocket::SendTo(const Ipv4& address, std::span<const std::uint8_t> message) {
  sockaddr_in target{};
  target.sin_family = AF_INET;
  std::memcpy(&target.sin_addr, address.data(), 4);
  ssize_t sent;
  do {
    sent = ::sendto(handle_, message.data(), message.size(), MSG_NOSIGNAL,
                    reinterpret_cast<const sockaddr*>(&target), sizeof target);
  } while (sent < 0 && errno == EINTR);
  if (sent < 0) return Error{std::string("ICMP send: ") + std::strerror(errno)};
  // Bytes 4 and 5 of an echo message are its identifier. The size test keeps a shorter message
  // from being read past its end.
  if (!raw_ && message.size() >= kIcmpHeader) sent_identifier_ = {message[4], message[5]};
  return Ok();
}

std::optional<IcmpMessage> IcmpSocket::Receive() {
  std::uint8_t buffer[1024];
  sockaddr_in sender{};
  socklen_t sender_size = sizeof sender;
  ssize_t got;
  do {
    got = ::recvfrom(handle_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&sender),
                     &sender_size);
  } while (got < 0 && errno == EINTR);
  // An error, an empty queue and an empty message all count as nothing received.
  if (got <= 0) return std::nullopt;
  std::size_t start = 0;
  // A raw socket delivers the IPv4 header too. Its low four bits give its length in 32-bit words:
  // a first byte of 0x45 gives 5 * 4 = 20, so at least 28 bytes must have arrived to pass the next
  // test.
  if (raw_) start = static_cast<std::size_t>(buffer[0] & 0x0F) * 4;
  if (static_cast<std::size_t>(got) < start + kIcmpHeader) return std::nullopt;
  IcmpMessage message;
  std::memcpy(message.from.data(), &sender.sin_addr, 4);
  message.bytes.assign(buffer + start, buffer + got);
  // The ping socket replaced the identifier on the way out; it delivers only our own replies.
  if (!raw_ && sent_identifier_ && message.bytes[0] == kEchoReply) {
    // These indexes are within the message because at least eight bytes were required above.
    message.bytes[4] = (*sent_identifier_)[0];
    message.bytes[5] = (*sent_identifier_)[1];
  }
  return message;
}

}  // namespace platform::net
