#include "outside/online_service/service.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <optional>
#include <thread>

#include "outside/online_service/answer.h"
#include "platform/clock.h"
#include "tw_server/message.h"

namespace online_service {
namespace {

using Clock = std::chrono::steady_clock;
using platform::net::ReceiveStatus;
using tw_server::MessageHeader;
using tw_server::MessageStream;

// Requests whose files hold at most this many bytes are answered on the connection loop: they
// take under a millisecond, less than the two thread switches of handing them to the pool and
// back cost on a busy machine.
constexpr std::uint64_t kInlineBytes = 64u << 10;
// Handles kept free once the limit was met: the pool's open files and a little more.
constexpr std::size_t kSpareHandles = 16;
constexpr int kFirstBackOffMs = 5;
constexpr int kLongestBackOffMs = 1000;
constexpr int kLoopTickMs = 50;

int PoolSize() {
  unsigned cores = std::thread::hardware_concurrency();
  return static_cast<int>(std::clamp(cores / 2, 2u, 4u));
}

}  // namespace

struct Service::Connection {
  std::uint64_t id = 0;
  platform::net::TcpSocket socket;
  MessageStream in{kMaxRequestLength};
  std::deque<std::shared_ptr<AnswerJob>> answers;  // in the order of the requests, done or not
  std::deque<std::vector<char>> out;               // whole answer messages not yet sent
  std::size_t out_sent = 0;                        // bytes of out.front() already sent
  std::size_t out_bytes = 0;                       // bytes of `out` not yet sent
  TimePoint last_active;                           // accepted or last heard from
  // Tick count of the pass that first saw part of the message `in` holds; none between messages.
  std::optional<std::uint32_t> message_started;

  // Its further requests wait in the network until answers go out.
  bool paused() const { return answers.size() >= kMaxWaitingAnswers; }
  // Nothing is being answered or sent: what it holds at most is part of a message, which a
  // peer can start and never finish, so it does not protect a connection from eviction.
  bool evictable() const { return answers.empty() && out.empty(); }
};

Service::Service(platform::net::TcpListener listener, std::filesystem::path root,
                 platform::net::TcpSocket wake_receive, platform::net::TcpSocket wake_send)
    : listener_(std::move(listener)),
      root_(std::move(root)),
      wake_receive_(std::move(wake_receive)),
      wake_send_(std::move(wake_send)) {
  pool_ = std::make_unique<AnswerPool>(root_, PoolSize(), [this] {
    if (!wake_pending_.exchange(true)) {
      char byte = 1;
      (void)wake_send_.SendSome(&byte, 1);
    }
  });
}

Service::~Service() {
  // The pool's threads may still wake through the sockets: they end first.
  pool_.reset();
}

platform::Result<std::unique_ptr<Service>> Service::Start(std::uint16_t port,
                                                          std::filesystem::path root) {
  auto listener = platform::net::TcpListener::ListenLoopback(port);
  if (!listener) return platform::Error{listener.error()};
  // The wake pair comes from a listener of its own, so no client can take its place.
  auto pair = platform::net::TcpListener::ListenLoopback(0);
  if (!pair) return platform::Error{pair.error()};
  auto wake_send = platform::net::TcpSocket::Connect({127, 0, 0, 1}, pair->port(), 5000);
  if (!wake_send) return platform::Error{wake_send.error()};
  if (!pair->WaitAcceptable(5000)) return platform::Error{"cannot make the wake pair"};
  auto wake_receive = pair->Accept();
  if (!wake_receive) return platform::Error{wake_receive.error()};
  return std::unique_ptr<Service>(new Service(std::move(*listener), std::move(root),
                                              std::move(*wake_receive), std::move(*wake_send)));
}

void Service::Run(const std::atomic<bool>& stop) {
  std::vector<platform::net::Waiter> waiters;
  while (!stop.load()) {
    TimePoint now = Clock::now();
    bool accepting = now >= accept_resume_;
    int timeout = kLoopTickMs;
    if (!accepting) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(accept_resume_ - now).count();
      timeout = static_cast<int>(std::min<long long>(timeout, left));
    }
    waiters.assign(connections_.size() + 2, {});
    if (accepting) waiters[0].listener = &listener_;
    waiters[1].socket = &wake_receive_;
    for (size_t i = 0; i < connections_.size(); ++i) {
      Connection& connection = *connections_[i];
      // A paused connection is not looked at (it would read as ready for ever); its answers are
      // pushed on each pass, and its pool jobs' ends bring passes.
      if (connection.paused()) continue;
      waiters[i + 2].socket = &connection.socket;
      waiters[i + 2].want_write = !connection.out.empty();
    }
    if (auto polled = platform::net::Poll(waiters, timeout); !polled) {
      std::fprintf(stderr, "online_service: %s\n", polled.error().c_str());
      return;
    }
    if (waiters[1].readable) DrainWakes();
    std::vector<bool> keep(connections_.size(), true);
    for (size_t i = 0; i < connections_.size(); ++i) {
      Connection& connection = *connections_[i];
      const platform::net::Waiter& waiter = waiters[i + 2];
      if (waiter.readable) keep[i] = ReadFrom(connection);
      if (keep[i]) keep[i] = TakeRequests(connection) && CollectAnswers(connection);
      if (keep[i]) keep[i] = MessageInTime(connection, platform::clock::GetTickCount());
      if (keep[i] && (waiter.writable || connection.paused())) keep[i] = WriteTo(connection);
    }
    for (size_t i = connections_.size(); i-- > 0;) {
      if (keep[i]) continue;
      Drop(*connections_[i]);
      connections_.erase(connections_.begin() + static_cast<std::ptrdiff_t>(i));
    }
    if (waiters[0].readable) AcceptWaiting();
  }
}

void Service::DrainWakes() {
  char bytes[64];
  while (wake_receive_.Receive(bytes, sizeof bytes).status == ReceiveStatus::Data) {
  }
  // Cleared after draining and before the answers are collected: a job that ends from here on
  // sends a new byte, one that ended before is collected in this pass.
  wake_pending_.store(false);
}

void Service::AcceptWaiting() {
  while (listener_.WaitAcceptable(0)) {
    if (connections_.size() >= connection_ceiling_ && !EvictIdlest(false)) {
      BackOffAccepting();
      return;
    }
    auto socket = listener_.Accept();
    if (!socket) {
      // Out of handles (or a passing shortage): from now on leave a few handles free for the
      // files being answered, and let the waiting connection in later in place of an idle one.
      // The spare handles are freed now, before any request is answered, even when that
      // closes connections whose bytes are not read yet.
      connection_ceiling_ =
          connections_.size() > kSpareHandles ? connections_.size() - kSpareHandles : 1;
      while (connections_.size() > connection_ceiling_ && EvictIdlest(true)) {
      }
      BackOffAccepting();
      return;
    }
    accept_backoff_ms_ = 0;
    auto connection = std::make_unique<Connection>();
    connection->id = next_connection_id_++;
    connection->socket = std::move(*socket);
    connection->last_active = Clock::now();
    connections_.push_back(std::move(connection));
  }
}

bool Service::EvictIdlest(bool even_unread) {
  auto idlest = connections_.end();
  bool idlest_unread = false;
  for (auto it = connections_.begin(); it != connections_.end(); ++it) {
    if (!(*it)->evictable()) continue;
    // Bytes that arrived since the last pass may complete a message: such a connection goes
    // only when handles must be freed, and after every other.
    bool unread = (*it)->socket.WaitReadable(0);
    if (unread && !even_unread) continue;
    bool better = idlest == connections_.end() || (!unread && idlest_unread) ||
                  (unread == idlest_unread && (*it)->last_active < (*idlest)->last_active);
    if (!better) continue;
    idlest = it;
    idlest_unread = unread;
  }
  if (idlest == connections_.end()) return false;
  Drop(**idlest);
  connections_.erase(idlest);
  return true;
}

void Service::BackOffAccepting() {
  accept_backoff_ms_ =
      std::min(kLongestBackOffMs, accept_backoff_ms_ ? accept_backoff_ms_ * 2 : kFirstBackOffMs);
  accept_resume_ = Clock::now() + std::chrono::milliseconds(accept_backoff_ms_);
}

bool Service::ReadFrom(Connection& connection) {
  std::span<char> room = connection.in.Prepare();
  platform::net::Received got = connection.socket.Receive(room.data(), room.size());
  if (got.status == ReceiveStatus::WouldBlock) return true;
  if (got.status != ReceiveStatus::Data) return false;
  connection.in.Commit(got.bytes);
  connection.last_active = Clock::now();
  return true;
}

bool Service::TakeRequests(Connection& connection) {
  MessageHeader header;
  std::span<const char> message;
  while (!connection.paused()) {
    MessageStream::State state = connection.in.Front(&header, &message);
    if (state == MessageStream::State::NeedMore) break;
    if (state == MessageStream::State::Malformed) return false;
    auto job = std::make_shared<AnswerJob>();
    job->connection = connection.id;
    job->header = header;
    std::optional<std::vector<char>> answer;
    if (header.payloadLength <= kInlineBytes)
      answer = AnswerMessage(root_, header, message, kInlineBytes);
    if (answer) {
      job->answer = std::move(*answer);
      job->done.store(true);
    } else {
      job->request.assign(message.begin(), message.end());
      pool_->Submit(job);
    }
    connection.answers.push_back(std::move(job));
    connection.in.Pop();
    connection.message_started.reset();
  }
  return true;
}

bool Service::CollectAnswers(Connection& connection) {
  while (!connection.answers.empty() &&
         connection.answers.front()->done.load(std::memory_order_acquire)) {
    std::vector<char> answer = std::move(connection.answers.front()->answer);
    connection.answers.pop_front();
    if (answer.empty()) continue;
    if (connection.out_bytes > 0 && connection.out_bytes + answer.size() > kMaxQueuedOutput)
      return false;
    connection.out_bytes += answer.size();
    connection.out.push_back(std::move(answer));
  }
  // Send at once what fits; the rest waits until the client reads.
  return WriteTo(connection);
}

bool Service::WriteTo(Connection& connection) {
  while (!connection.out.empty()) {
    const std::vector<char>& front = connection.out.front();
    auto sent = connection.socket.SendSome(front.data() + connection.out_sent,
                                           front.size() - connection.out_sent);
    if (!sent) return false;
    if (*sent == 0) break;
    connection.out_sent += *sent;
    connection.out_bytes -= *sent;
    if (connection.out_sent < front.size()) break;
    connection.out.pop_front();
    connection.out_sent = 0;
  }
  return true;
}

bool Service::MessageInTime(Connection& connection, std::uint32_t now) {
  // A paused connection's half message waits on the service, not on its peer.
  if (connection.in.buffered() == 0 || connection.paused()) {
    connection.message_started.reset();
    return true;
  }
  if (!connection.message_started) connection.message_started = now;
  return now - *connection.message_started <= kMessageTimeLimitMs;
}

void Service::Drop(Connection& connection) {
  for (auto& job : connection.answers) job->dropped.store(true);
}

}  // namespace online_service
