#include "outside/online_service/service.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "outside/online_service/answer.h"
#include "platform/clock.h"
#include "tw_server/message.h"

namespace online_service {
namespace {

using Clock = std::chrono::steady_clock;
using platform::net::ReceiveStatus;
using tw_server::MessageHeader;
using tw_server::MessageStream;

// Requests whose files hold at most this many bytes are answered whole as they arrive: they
// take under a millisecond.
constexpr std::uint64_t kInlineBytes = 64u << 10;
// Bytes of a large answer compressed per pass: a few milliseconds, so the other connections
// are not held long, and few passes per answer.
constexpr std::size_t kStepBytes = 256u << 10;
// Handles kept free once the limit was met: the file an answer reads and a little more.
constexpr std::size_t kSpareHandles = 16;
constexpr int kFirstBackOffMs = 5;
constexpr int kLongestBackOffMs = 1000;
constexpr int kLoopTickMs = 50;

}  // namespace

struct Service::Answer {
  // Large ones only, until they start: the whole request message.
  MessageHeader header;
  std::vector<char> request;
  std::unique_ptr<AnswerInSteps> steps;  // large ones only, while being made
  bool done = false;
  std::vector<char> message;  // the whole answer message once done; empty when none is due
};

struct Service::Connection {
  std::uint64_t id = 0;
  platform::net::TcpSocket socket;
  MessageStream in{kMaxRequestLength};
  std::deque<Answer> answers;         // in the order of the requests, done or not
  std::deque<std::vector<char>> out;  // whole answer messages not yet sent
  std::size_t out_sent = 0;           // bytes of out.front() already sent
  std::size_t out_bytes = 0;          // bytes of `out` not yet sent
  TimePoint last_active;              // accepted or last heard from
  // Tick count of the pass that first saw part of the message `in` holds; none between messages.
  std::optional<std::uint32_t> message_started;
  bool has_turn = false;  // waits in turns_
  bool over = false;      // closed, broken or misbehaving: dropped at the end of the pass

  // Its further requests wait in the network until answers go out.
  bool paused() const { return answers.size() >= kMaxWaitingAnswers; }
  // Nothing is being answered or sent: what it holds at most is part of a message, which a
  // peer can start and never finish, so it does not protect a connection from eviction.
  bool evictable() const { return answers.empty() && out.empty(); }
  // The first answer not yet made: a large one, being made or waiting for its turn.
  Answer* large() {
    auto it = std::find_if(answers.begin(), answers.end(), [](const Answer& a) { return !a.done; });
    return it == answers.end() ? nullptr : &*it;
  }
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
    TimePoint now = Clock::now();
    bool accepting = now >= accept_resume_;
    // Answers being made go on at once; otherwise the wait ends with a tick to push paused
    // connections' answers and check the message time limit.
    int timeout = large_in_progress_ > 0 || !turns_.empty() ? 0 : kLoopTickMs;
    if (!accepting) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(accept_resume_ - now).count();
      timeout = static_cast<int>(std::min<long long>(timeout, left));
    }
    waiters.assign(connections_.size() + 1, {});
    if (accepting) waiters[0].listener = &listener_;
    for (size_t i = 0; i < connections_.size(); ++i) {
      Connection& connection = *connections_[i];
      // A paused connection is not looked at (it would read as ready for ever); its answers are
      // pushed on each pass.
      if (connection.paused()) continue;
      waiters[i + 1].socket = &connection.socket;
      waiters[i + 1].want_write = !connection.out.empty();
    }
    if (auto polled = platform::net::Poll(waiters, timeout); !polled) {
      std::fprintf(stderr, "online_service: %s\n", polled.error().c_str());
      return;
    }
    first_served_ = connections_.empty() ? 0 : (first_served_ + 1) % connections_.size();
    for (size_t k = 0; k < connections_.size(); ++k) {
      size_t i = (first_served_ + k) % connections_.size();
      Connection& connection = *connections_[i];
      connection.over = waiters[i + 1].readable && !ReadFrom(connection);
      if (!connection.over) connection.over = !TakeRequests(connection);
    }
    StartLargeAnswers();
    for (size_t k = 0; k < connections_.size(); ++k) {
      size_t i = (first_served_ + k) % connections_.size();
      Connection& connection = *connections_[i];
      if (connection.over) continue;
      StepLargeAnswer(connection);
      connection.over = !CollectAnswers(connection) ||
                        !MessageInTime(connection, platform::clock::GetTickCount());
      if (!connection.over && (waiters[i + 1].writable || connection.paused()))
        connection.over = !WriteTo(connection);
    }
    for (size_t i = connections_.size(); i-- > 0;) {
      if (!connections_[i]->over) continue;
      Forget(*connections_[i]);
      connections_.erase(connections_.begin() + static_cast<std::ptrdiff_t>(i));
    }
    if (waiters[0].readable) AcceptWaiting();
  }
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
  Forget(**idlest);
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
    Answer& answer = connection.answers.emplace_back();
    std::optional<std::vector<char>> whole;
    if (header.payloadLength <= kInlineBytes)
      whole = AnswerMessage(root_, header, message, kInlineBytes);
    if (whole) {
      answer.message = std::move(*whole);
      answer.done = true;
    } else {
      answer.header = header;
      answer.request.assign(message.begin(), message.end());
      if (!connection.has_turn && !connection.large()->steps) {
        connection.has_turn = true;
        turns_.push_back(&connection);
      }
    }
    connection.in.Pop();
    connection.message_started.reset();
  }
  return true;
}

void Service::StartLargeAnswers() {
  while (large_in_progress_ < kMostLargeAnswers && !turns_.empty()) {
    Connection& connection = *turns_.front();
    turns_.pop_front();
    connection.has_turn = false;
    if (connection.over) continue;
    Answer& answer = *connection.large();
    answer.steps = std::make_unique<AnswerInSteps>(root_, answer.header, answer.request,
                                                   tw_server::kMaxMessageLength);
    std::vector<char>().swap(answer.request);
    ++large_in_progress_;
  }
}

void Service::StepLargeAnswer(Connection& connection) {
  Answer* answer = connection.large();
  if (!answer || !answer->steps || !answer->steps->Continue(kStepBytes)) return;
  answer->message = answer->steps->TakeMessage();
  answer->steps.reset();
  answer->done = true;
  --large_in_progress_;
  // Its next large answer waits behind every connection that asked before.
  if (connection.large()) {
    connection.has_turn = true;
    turns_.push_back(&connection);
  }
}

bool Service::CollectAnswers(Connection& connection) {
  while (!connection.answers.empty() && connection.answers.front().done) {
    std::vector<char> answer = std::move(connection.answers.front().message);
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

void Service::Forget(const Connection& connection) {
  if (connection.has_turn) std::erase(turns_, &connection);
  for (const Answer& answer : connection.answers)
    if (answer.steps) --large_in_progress_;
}

}  // namespace online_service
