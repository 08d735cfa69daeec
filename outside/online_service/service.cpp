#include "outside/online_service/service.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "tw_server/message.h"

namespace online_service {

using platform::net::ReceiveStatus;
using tw_server::MessageHeader;
using tw_server::MessageStream;

struct Service::Connection {
  platform::net::TcpSocket socket;
  MessageStream in;
  std::string out;           // answers not yet sent
  std::size_t out_sent = 0;  // bytes of `out` already sent
};

Service::Service(platform::net::TcpListener listener, std::filesystem::path root)
    : listener_(std::move(listener)), root_(std::move(root)) {}

Service::~Service() = default;

platform::Result<std::unique_ptr<Service>> Service::Start(std::uint16_t port,
                                                          std::filesystem::path root) {
  auto listener = platform::net::TcpListener::ListenLoopback(port);
  if (!listener) return platform::Error{listener.error()};
  return std::unique_ptr<Service>(new Service(std::move(*listener), std::move(root)));
}

void Service::Run(const std::atomic<bool>& stop) {
  std::vector<platform::net::Waiter> waiters;
  while (!stop.load()) {
    waiters.assign(connections_.size() + 1, {});
    waiters[0].listener = &listener_;
    for (size_t i = 0; i < connections_.size(); ++i) {
      waiters[i + 1].socket = &connections_[i]->socket;
      waiters[i + 1].want_write = connections_[i]->out_sent < connections_[i]->out.size();
    }
    if (auto polled = platform::net::Poll(waiters, 50); !polled) {
      std::fprintf(stderr, "online_service: %s\n", polled.error().c_str());
      return;
    }
    std::vector<bool> keep(connections_.size(), true);
    for (size_t i = 0; i < connections_.size(); ++i) {
      if (waiters[i + 1].readable) keep[i] = ReadFrom(*connections_[i]);
      if (keep[i] && waiters[i + 1].writable) keep[i] = WriteTo(*connections_[i]);
    }
    for (size_t i = connections_.size(); i-- > 0;)
      if (!keep[i]) connections_.erase(connections_.begin() + static_cast<std::ptrdiff_t>(i));
    if (waiters[0].readable) AcceptAll();
  }
}

void Service::AcceptAll() {
  while (listener_.WaitAcceptable(0)) {
    auto socket = listener_.Accept();
    if (!socket) return;
    auto connection = std::make_unique<Connection>();
    connection->socket = std::move(*socket);
    connections_.push_back(std::move(connection));
  }
}

bool Service::ReadFrom(Connection& connection) {
  std::span<char> room = connection.in.Prepare();
  platform::net::Received got = connection.socket.Receive(room.data(), room.size());
  if (got.status == ReceiveStatus::WouldBlock) return true;
  if (got.status != ReceiveStatus::Data) return false;
  connection.in.Commit(got.bytes);
  MessageHeader header;
  std::span<const char> message;
  for (;;) {
    MessageStream::State state = connection.in.Front(&header, &message);
    if (state == MessageStream::State::NeedMore) break;
    if (state == MessageStream::State::Malformed) return false;
    std::string request(header.payloadLength, '\0');
    // A request that does not expand is not answered; the client lets it expire.
    if (tw_server::ExpandPayload(header, message.subspan(tw_server::kHeaderSize), request.data())) {
      std::string answer = AnswerRequest(root_, request);
      auto framed = tw_server::BuildMessage(header, answer);
      if (framed) connection.out.append(framed->begin(), framed->end());
    }
    connection.in.Pop();
  }
  // Send at once what fits; the rest waits until the client reads.
  return WriteTo(connection);
}

bool Service::WriteTo(Connection& connection) {
  if (connection.out_sent == connection.out.size()) return true;
  auto sent = connection.socket.SendSome(connection.out.data() + connection.out_sent,
                                         connection.out.size() - connection.out_sent);
  if (!sent) return false;
  connection.out_sent += *sent;
  // Sent bytes go once they are the larger part, so a client that keeps asking while it
  // reads does not make the buffer grow without end.
  if (connection.out_sent * 2 >= connection.out.size()) {
    connection.out.erase(0, connection.out_sent);
    connection.out_sent = 0;
  }
  return true;
}

}  // namespace online_service
