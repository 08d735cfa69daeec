#include "tw_server/client.h"

#include <algorithm>
#include <iterator>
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
  BeginFrame(platform::clock::GetTickCount());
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
  in_flight_owner_ = requests_.end();
  if (now - connected_tick_ >= kSteadyConnectionMs) backoff_ms_ = 0;
  reconnect_wanted_ = true;
  ScheduleRound(now);
}

void Client::ScheduleRound(std::uint32_t now) {
  wait_start_tick_ = now;
  wait_ms_ = backoff_ms_;
  backoff_ms_ = std::clamp(backoff_ms_ * 2, kFirstBackoffMs, kMaxBackoffMs);
}

bool Client::PollSocket() const {
  // Only a connected socket is read: one still connecting has nothing to say yet.
  return link_ == Link::Up && socket_.WaitReadable(0);
}

// --- Passes ------------------------------------------------------------------------------------

unsigned long Client::SendRequest(const char* data, int length) {
  if (!initialised_ && InitAll() == 0) return 0;
  if (length < 0 || (data == nullptr && length > 0)) return 0;
  Pass(Caller::Host);
  std::uint16_t id = NextFreeId();
  if (id == 0) return 0;
  MessageHeader header;
  header.id = id;
  header.language = config_.language;
  header.version = config_.version;
  auto message = BuildMessage(header, {data, static_cast<size_t>(length)});
  if (!message) return 0;
  last_id_ = id;
  RequestEntry& entry = requests_.emplace_back();
  entry.id = id;
  entry.createdTick = platform::clock::GetTickCount();
  entry.outgoing = std::move(*message);
  auto added = std::prev(requests_.end());
  by_id_.emplace(id, added);
  if (next_to_send_ == requests_.end()) next_to_send_ = added;
  Pass(Caller::Host);
  return id;
}

std::uint16_t Client::NextFreeId() const {
  std::uint16_t id = last_id_;
  for (std::uint16_t tried = 0; tried <= kLastIdBeforeWrap; ++tried) {
    id = id > kLastIdBeforeWrap ? 1 : static_cast<std::uint16_t>(id + 1);
    if (!by_id_.contains(id)) return id;
  }
  return 0;
}

void Client::Process() {
  if (!initialised_) return;
  BeginFrame(platform::clock::GetTickCount());
  Pass(Caller::Host);
  // The service, woken by our sending or by our reading making room for more of an answer, may
  // be waiting for this very processor while the host keeps it busy; once a frame, it goes
  // first.
  if (AwaitingService(platform::clock::GetTickCount())) platform::net::YieldToWaitingThreads();
}

void Client::BeginFrame(std::uint32_t now) {
  frame_tick_ = now;
  receive_left_ = kReceiveBudgetBytes;
  expand_left_ = kExpandBudgetBytes;
  Expire(now);
}

void Client::Pass(Caller caller) {
  if (!initialised_) return;
  std::uint32_t now = platform::clock::GetTickCount();
  if (now - frame_tick_ >= kFrameWithoutProcessMs) BeginFrame(now);
  bool network = caller == Caller::Host || network_tick_ != now;
  if (network) {
    network_tick_ = now;
    AdvanceConnection(now, caller == Caller::Host);
  }
  // When the peer closed the connection, sending waits for the next pass.
  if (!Receive(now, network)) return;
  if (network) Send(now);
}

bool Client::AwaitingService(std::uint32_t now) const {
  if (!in_flight_.empty()) return true;
  // The sent requests are the ones before next_to_send_, sent in that order: only the latest
  // few can have gone out within the bound.
  for (auto it = Requests::const_iterator(next_to_send_); it != requests_.begin();) {
    --it;
    if (now - it->sentTick >= kServiceAtWorkMs) return false;
    if (it->reply.empty()) return true;
  }
  return false;
}

bool Client::Receive(std::uint32_t now, bool read) {
  // What earlier passes left goes first; the network is read only while the frame can still
  // expand, so the stream never holds more than a frame's reading beyond its front message.
  bool in_step = Dispatch();
  while (in_step && read && receive_left_ > 0 && expand_left_ > 0 && PollSocket()) {
    std::span<char> room = stream_.Prepare();
    platform::net::Received got =
        socket_.Receive(room.data(), std::min(room.size(), receive_left_));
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
        receive_left_ -= got.bytes;
        in_step = Dispatch();
        break;
    }
  }
  // A peer that sends impossible lengths cannot be resynchronised: start a new stream.
  if (!in_step) LoseConnection(now);
  return true;
}

bool Client::Dispatch() {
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
    auto entry = expansion_ ? expansion_->owner : Find(header.id);
    if (entry != requests_.end() && entry->reply.empty()) {
      if (!expansion_) {
        if (expand_left_ == 0) return true;
        Expansion& started = expansion_.emplace(Expansion{entry, {}, nullptr});
        started.reply.resize(kHeaderSize + header.payloadLength);
        std::copy(message.begin(), message.begin() + kHeaderSize, started.reply.begin());
        started.expander =
            std::make_unique<PayloadExpander>(header, started.reply.data() + kHeaderSize);
      }
      std::size_t before = expand_left_;
      PayloadExpander::Progress progress =
          expansion_->expander->Continue(message.subspan(kHeaderSize), &expand_left_);
      expansion_work_ += before - expand_left_;
      if (progress == PayloadExpander::Progress::More) return true;  // the rest next frame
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
      if (!HasQueued()) return;
      in_flight_ = next_to_send_->outgoing;
      in_flight_sent_ = 0;
      in_flight_owner_ = next_to_send_;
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
    // Messages go out in the order of the queue, so the one sent is the queue's first unless
    // its request went meanwhile.
    if (in_flight_owner_ != requests_.end()) {
      std::vector<char>().swap(in_flight_owner_->outgoing);
      in_flight_owner_->sentTick = now;
      ++next_to_send_;
      in_flight_owner_ = requests_.end();
    }
    std::vector<char>().swap(in_flight_);
  }
}

void Client::Expire(std::uint32_t now) {
  for (auto it = requests_.begin(); it != requests_.end();) {
    auto entry = it++;
    // An answered request never expires, nor one whose whole answer is being expanded.
    if (!entry->reply.empty() || (expansion_ && expansion_->owner == entry)) continue;
    bool expired = entry->outgoing.empty() ? now - entry->sentTick > kSentExpiryMs
                                           : now - entry->createdTick > kQueuedExpiryMs;
    if (expired) Erase(entry);
  }
}

Client::Requests::iterator Client::Find(unsigned long id) {
  // Ids compare as 16-bit values against the whole argument: 65536 + id is another id.
  if (id > 0xFFFF) return requests_.end();
  auto found = by_id_.find(static_cast<std::uint16_t>(id));
  return found == by_id_.end() ? requests_.end() : found->second;
}

void Client::Erase(Requests::iterator entry) {
  by_id_.erase(entry->id);
  if (next_to_send_ == entry) ++next_to_send_;
  if (in_flight_owner_ == entry) in_flight_owner_ = requests_.end();
  if (expansion_ && expansion_->owner == entry) expansion_->owner = requests_.end();
  requests_.erase(entry);
}

unsigned long Client::GetRequestResult(unsigned long id, char** data, int* length) {
  if (!initialised_) return REQUEST_NOT_INITIALISED;
  Pass(Caller::Poll);
  auto entry = Find(id);
  if (entry == requests_.end()) return REQUEST_UNKNOWN;
  if (!entry->reply.empty()) {
    *data = entry->reply.data() + kHeaderSize;
    *length = static_cast<int>(entry->reply.size() - kHeaderSize);
    return REQUEST_READY;
  }
  return entry->outgoing.empty() ? REQUEST_SENT : REQUEST_QUEUED;
}

void Client::CloseRequest(unsigned long id) {
  if (!initialised_) return;
  Pass(Caller::Poll);
  if (auto entry = Find(id); entry != requests_.end()) Erase(entry);
}

void Client::CloseAll() {
  if (!initialised_) return;
  requests_.clear();
  by_id_.clear();
  next_to_send_ = requests_.end();
  in_flight_owner_ = requests_.end();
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
  network_tick_.reset();
  initialised_ = false;
}

}  // namespace tw_server
