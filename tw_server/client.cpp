#include "tw_server/client.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "platform/clock.h"
#include "tw_server/tw_server.h"

namespace tw_server {
namespace {

constexpr std::uint16_t kLastIdBeforeWrap = 65530;  // ids run 1 to 65531
constexpr std::uint32_t kQueuedExpiryMs = 180000;   // never sent
constexpr std::uint32_t kSentExpiryMs = 30000;      // sent, never answered
// The first wait after a failed round; each further failure doubles it up to kMaxBackoffMs.
constexpr std::uint32_t kFirstBackoffMs = 250;
// A connection that stayed up this long was a working one: its loss is retried at once.
constexpr std::uint32_t kSteadyConnectionMs = 10000;
// A request sent this recently without an answer yet counts as one the service is working on;
// one it leaves unanswered for longer costs its caller's frames no yielding.
constexpr std::uint32_t kServiceAtWorkMs = 1000;
constexpr int kSlots = static_cast<int>(std::tuple_size_v<decltype(Config::addresses)>);

}  // namespace

Client::Client(std::filesystem::path host_folder, int connect_timeout_ms)
    : host_folder_(std::move(host_folder)), connect_timeout_ms_(connect_timeout_ms) {}

int Client::InitAll() {
  if (initialised_) return 1;
  auto config = ReadConfig(host_folder_);
  if (!config) return 0;
  config_ = std::move(*config);
  initialised_ = true;
  // Without a reachable server the client still starts; queued requests bring new rounds.
  reconnect_wanted_ = true;
  AdvanceConnection(platform::clock::GetTickCount(), true);
  return 1;
}

// --- Connection --------------------------------------------------------------------------------

void Client::AdvanceConnection(std::uint32_t now, bool may_connect) {
  if (link_ == Link::Connecting) {
    auto done = socket_.FinishConnect(0);
    if (done && *done && socket_.LocalAddress()) {
      link_ = Link::Up;
      round_slot_ = -1;
      reconnect_wanted_ = false;
      connected_tick_ = now;
      // The record is a convenience for other tools; a folder that cannot take it changes
      // nothing.
      (void)WriteServerRecord(host_folder_, attempt_address_, config_.port);
      return;
    }
    bool timed_out = now - attempt_tick_ >= static_cast<std::uint32_t>(connect_timeout_ms_);
    if (done && !*done && !timed_out) return;  // still waiting for the peer
    AttemptFailed(now);
    return;  // the next slot waits for the next pass
  }
  if (link_ != Link::Down || !may_connect) return;
  if (round_slot_ < 0) {
    if (!(reconnect_wanted_ || HasQueued()) || now - wait_start_tick_ < wait_ms_) return;
    round_slot_ = 0;
  }
  StartAttempt(now);
}

void Client::StartAttempt(std::uint32_t now) {
  SkipEmptySlots();
  if (round_slot_ >= kSlots) {
    EndFailedRound(now);
    return;
  }
  ++connect_attempts_;
  auto address = platform::net::ResolveIpv4(config_.addresses[static_cast<size_t>(round_slot_)]);
  if (!address) {
    AttemptFailed(now);
    return;
  }
  auto socket = platform::net::TcpSocket::StartConnect(*address, config_.port);
  if (!socket) {
    AttemptFailed(now);
    return;
  }
  socket_ = std::move(*socket);
  attempt_address_ = *address;
  attempt_tick_ = now;
  link_ = Link::Connecting;
  // A loopback peer usually answers at once: no need to wait a pass for it.
  AdvanceConnection(now, false);
}

void Client::AttemptFailed(std::uint32_t now) {
  socket_.Close();
  link_ = Link::Down;
  ++round_slot_;
  SkipEmptySlots();
  if (round_slot_ >= kSlots) EndFailedRound(now);
}

void Client::SkipEmptySlots() {
  // Slots left empty in vrimc.ini cost nothing and are passed over.
  while (round_slot_ < kSlots && config_.addresses[static_cast<size_t>(round_slot_)].empty())
    ++round_slot_;
}

void Client::EndFailedRound(std::uint32_t now) {
  round_slot_ = -1;
  reconnect_wanted_ = false;
  ScheduleRound(now);
}

void Client::LoseConnection(std::uint32_t now) {
  socket_.Close();
  link_ = Link::Down;
  // The bytes of a half-received answer belong to the old connection's stream, and so do those
  // of a half-sent message: its request still holds it whole for the next connection.
  stream_.Clear();
  expansion_.reset();
  std::vector<char>().swap(in_flight_);
  in_flight_sent_ = 0;
  if (now - connected_tick_ >= kSteadyConnectionMs) backoff_ms_ = 0;
  reconnect_wanted_ = true;
  ScheduleRound(now);
}

void Client::ScheduleRound(std::uint32_t now) {
  wait_start_tick_ = now;
  wait_ms_ = backoff_ms_;
  backoff_ms_ = std::clamp(backoff_ms_ * 2, kFirstBackoffMs, kMaxBackoffMs);
}

bool Client::HasQueued() const {
  return std::any_of(requests_.begin(), requests_.end(),
                     [](const RequestEntry& entry) { return !entry.outgoing.empty(); });
}

bool Client::PollSocket() const {
  // Only a connected socket is read: one still connecting has nothing to say yet.
  return link_ == Link::Up && socket_.WaitReadable(0);
}

// --- Passes ------------------------------------------------------------------------------------

unsigned long Client::SendRequest(const char* data, int length) {
  if (!initialised_ && InitAll() == 0) return 0;
  if (length < 0 || (data == nullptr && length > 0)) return 0;
  Process();
  std::uint16_t id = last_id_ > kLastIdBeforeWrap ? 1 : static_cast<std::uint16_t>(last_id_ + 1);
  MessageHeader header;
  header.id = id;
  header.language = config_.language;
  header.version = config_.version;
  auto message = BuildMessage(header, {data, static_cast<size_t>(length)});
  if (!message) return 0;
  last_id_ = id;
  RequestEntry entry;
  entry.id = id;
  entry.createdTick = platform::clock::GetTickCount();
  entry.outgoing = std::move(*message);
  requests_.push_back(std::move(entry));
  Process();
  return id;
}

void Client::Process() {
  Pass(true);
  // The service, woken by our sending or by our reading making room for more of an answer, may
  // be waiting for this very processor while the host keeps it busy; once a frame, it goes
  // first. (Result polls run passes too, one per waiting request, and leave it to this.)
  if (initialised_ && AwaitingService(platform::clock::GetTickCount()))
    platform::net::YieldToWaitingThreads();
}

void Client::Pass(bool may_connect) {
  if (!initialised_) return;
  std::uint32_t now = platform::clock::GetTickCount();
  AdvanceConnection(now, may_connect);
  // When the peer closed the connection, sending waits for the next pass.
  if (!Receive(now)) return;
  Send(now);
  Expire(now);
}

bool Client::AwaitingService(std::uint32_t now) const {
  return !in_flight_.empty() ||
         std::any_of(requests_.begin(), requests_.end(), [now](const RequestEntry& entry) {
           return entry.outgoing.empty() && entry.reply.empty() &&
                  now - entry.sentTick < kServiceAtWorkMs;
         });
}

bool Client::Receive(std::uint32_t now) {
  std::size_t wire_budget = kReceiveBudgetBytes;
  std::size_t expand_budget = kExpandBudgetBytes;
  // What earlier passes left goes first; the network is read only while this pass can still
  // expand, so the stream never holds more than a pass's reading beyond its front message.
  bool in_step = Dispatch(&expand_budget);
  while (in_step && wire_budget > 0 && expand_budget > 0 && PollSocket()) {
    std::span<char> room = stream_.Prepare();
    platform::net::Received got = socket_.Receive(room.data(), std::min(room.size(), wire_budget));
    switch (got.status) {
      case platform::net::ReceiveStatus::WouldBlock:
        return true;
      case platform::net::ReceiveStatus::Closed:
        LoseConnection(now);
        return false;
      case platform::net::ReceiveStatus::Failed:
        LoseConnection(now);
        return true;
      case platform::net::ReceiveStatus::Data:
        stream_.Commit(got.bytes);
        wire_budget -= got.bytes;
        in_step = Dispatch(&expand_budget);
        break;
    }
  }
  // A peer that sends impossible lengths cannot be resynchronised: start a new stream.
  if (!in_step) LoseConnection(now);
  return true;
}

bool Client::Dispatch(std::size_t* budget) {
  MessageHeader header;
  std::span<const char> message;
  for (;;) {
    switch (stream_.Front(&header, &message)) {
      case MessageStream::State::NeedMore:
        return true;
      case MessageStream::State::Malformed:
        return false;
      case MessageStream::State::Ready:
        break;
    }
    // Only a request still waiting gets its answer expanded: any other costs nothing but
    // skipping its bytes.
    RequestEntry* entry = Find(header.id);
    if (entry != nullptr && entry->reply.empty()) {
      if (!expansion_) {
        if (*budget == 0) return true;
        Expansion& started = expansion_.emplace(Expansion{header.id, {}, nullptr});
        started.reply.resize(kHeaderSize + header.payloadLength);
        std::copy(message.begin(), message.begin() + kHeaderSize, started.reply.begin());
        started.expander =
            std::make_unique<PayloadExpander>(header, started.reply.data() + kHeaderSize);
      }
      std::size_t before = *budget;
      PayloadExpander::Progress progress =
          expansion_->expander->Continue(message.subspan(kHeaderSize), budget);
      expansion_work_ += before - *budget;
      if (progress == PayloadExpander::Progress::More) return true;  // the rest next pass
      // A corrupt answer is dropped rather than handed on as a success.
      if (progress == PayloadExpander::Progress::Done) entry->reply = std::move(expansion_->reply);
    }
    expansion_.reset();
    stream_.Pop();
  }
}

void Client::Send(std::uint32_t now) {
  while (link_ == Link::Up) {
    if (in_flight_.empty()) {
      auto next = std::find_if(requests_.begin(), requests_.end(),
                               [](const RequestEntry& entry) { return !entry.outgoing.empty(); });
      if (next == requests_.end()) return;
      in_flight_ = next->outgoing;
      in_flight_sent_ = 0;
      in_flight_id_ = next->id;
      progress_tick_ = now;
    }
    auto sent =
        socket_.SendSome(in_flight_.data() + in_flight_sent_, in_flight_.size() - in_flight_sent_);
    if (!sent) {
      LoseConnection(now);
      return;
    }
    if (*sent == 0) {
      if (now - progress_tick_ > kSendStallMs) LoseConnection(now);
      return;  // the peer's window is full: the rest goes in a later pass
    }
    in_flight_sent_ += *sent;
    progress_tick_ = now;
    if (in_flight_sent_ < in_flight_.size()) continue;
    if (RequestEntry* entry = Find(in_flight_id_); entry && !entry->outgoing.empty()) {
      std::vector<char>().swap(entry->outgoing);
      entry->sentTick = now;
    }
    std::vector<char>().swap(in_flight_);
  }
}

void Client::Expire(std::uint32_t now) {
  std::erase_if(requests_, [this, now](const RequestEntry& entry) {
    // An answered request never expires, nor one whose whole answer is being expanded.
    if (!entry.reply.empty() || (expansion_ && expansion_->id == entry.id)) return false;
    if (!entry.outgoing.empty()) return now - entry.createdTick > kQueuedExpiryMs;
    return now - entry.sentTick > kSentExpiryMs;
  });
}

RequestEntry* Client::Find(unsigned long id) {
  for (RequestEntry& entry : requests_)
    if (entry.id == id) return &entry;
  return nullptr;
}

unsigned long Client::GetRequestResult(unsigned long id, char** data, int* length) {
  if (!initialised_) return REQUEST_NOT_INITIALISED;
  Pass(false);
  RequestEntry* entry = Find(id);
  if (entry == nullptr) return REQUEST_UNKNOWN;
  if (!entry->reply.empty()) {
    *data = entry->reply.data() + kHeaderSize;
    *length = static_cast<int>(entry->reply.size() - kHeaderSize);
    return REQUEST_READY;
  }
  return entry->outgoing.empty() ? REQUEST_SENT : REQUEST_QUEUED;
}

void Client::CloseRequest(unsigned long id) {
  if (!initialised_) return;
  Pass(false);
  for (auto it = requests_.begin(); it != requests_.end(); ++it) {
    if (it->id == id) {
      requests_.erase(it);
      return;
    }
  }
}

void Client::CloseAll() {
  if (!initialised_) return;
  requests_.clear();
  stream_.Clear();
  expansion_.reset();
  socket_.Close();
  std::vector<char>().swap(in_flight_);
  in_flight_sent_ = 0;
  link_ = Link::Down;
  round_slot_ = -1;
  reconnect_wanted_ = false;
  wait_ms_ = 0;
  backoff_ms_ = 0;
  initialised_ = false;
}

}  // namespace tw_server
