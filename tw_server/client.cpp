#include "tw_server/client.h"

#include <utility>

#include "platform/clock.h"
#include "tw_server/tw_server.h"

namespace tw_server {
namespace {

constexpr std::uint16_t kLastIdBeforeWrap = 65530;  // ids run 1 to 65531
constexpr std::uint32_t kQueuedExpiryMs = 180000;   // never sent
constexpr std::uint32_t kSentExpiryMs = 30000;      // sent, never answered

}  // namespace

Client::Client(std::filesystem::path host_folder, int connect_timeout_ms)
    : host_folder_(std::move(host_folder)), connect_timeout_ms_(connect_timeout_ms) {}

int Client::InitAll() {
  if (initialised_) return 1;
  auto config = ReadConfig(host_folder_);
  if (!config) return 0;
  config_ = std::move(*config);
  // Without a reachable server the client still starts; the first failing send reconnects.
  ConnectToServer();
  initialised_ = true;
  return 1;
}

bool Client::ConnectToServer() {
  ++connect_attempts_;
  for (const std::string& name : config_.addresses) {
    if (name.empty()) continue;
    auto address = platform::net::ResolveIpv4(name);
    if (!address) continue;
    auto socket = platform::net::TcpSocket::Connect(*address, config_.port, connect_timeout_ms_);
    if (!socket || !socket->LocalAddress()) continue;
    socket_ = std::move(*socket);
    // The record is a convenience for other tools; a folder that cannot take it changes nothing.
    (void)WriteServerRecord(host_folder_, *address, config_.port);
    return true;
  }
  return false;
}

bool Client::PollSocket() const {
  // A socket that is not connected must not read as readable: that would turn every frame
  // into a round of reconnection attempts.
  return socket_.WaitReadable(0);
}

void Client::Reconnect() {
  socket_.Close();
  // The bytes of a half-received answer belong to the old connection's stream.
  stream_.Clear();
  ConnectToServer();
}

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
  if (!initialised_) return;
  // When the peer closed the connection, sending waits for the next pass.
  if (Receive()) SendAndExpire();
}

bool Client::Receive() {
  while (PollSocket()) {
    std::span<char> room = stream_.Prepare();
    platform::net::Received got = socket_.Receive(room.data(), room.size());
    switch (got.status) {
      case platform::net::ReceiveStatus::WouldBlock:
        return true;
      case platform::net::ReceiveStatus::Closed:
        Reconnect();
        return false;
      case platform::net::ReceiveStatus::Failed:
        Reconnect();
        return true;
      case platform::net::ReceiveStatus::Data:
        stream_.Commit(got.bytes);
        // A peer that sends impossible lengths cannot be resynchronised: start a new stream.
        if (!Dispatch()) {
          Reconnect();
          return true;
        }
        break;
    }
  }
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
    if (RequestEntry* entry = Find(header.id)) {
      std::vector<char> reply(kHeaderSize + header.payloadLength);
      std::copy(message.begin(), message.begin() + kHeaderSize, reply.begin());
      // A corrupt answer is dropped rather than handed on as a success.
      if (ExpandPayload(header, message.subspan(kHeaderSize), reply.data() + kHeaderSize))
        entry->reply = std::move(reply);
    }
    stream_.Pop();
  }
}

void Client::SendAndExpire() {
  std::uint32_t now = platform::clock::GetTickCount();
  for (size_t i = 0; i < requests_.size();) {
    RequestEntry& entry = requests_[i];
    if (!entry.outgoing.empty()) {
      if (socket_.is_open() && socket_.SendAll(entry.outgoing.data(), entry.outgoing.size())) {
        std::vector<char>().swap(entry.outgoing);
        entry.sentTick = now;
      } else {
        // The message stays queued and goes out whole on the new connection.
        Reconnect();
      }
    }
    bool expired = false;
    if (entry.reply.empty()) {
      if (!entry.outgoing.empty())
        expired = now - entry.createdTick > kQueuedExpiryMs;
      else
        expired = now - entry.sentTick > kSentExpiryMs;
    }
    if (expired)
      requests_.erase(requests_.begin() + static_cast<std::ptrdiff_t>(i));
    else
      ++i;
  }
}

RequestEntry* Client::Find(unsigned long id) {
  for (RequestEntry& entry : requests_)
    if (entry.id == id) return &entry;
  return nullptr;
}

unsigned long Client::GetRequestResult(unsigned long id, char** data, int* length) {
  if (!initialised_) return REQUEST_NOT_INITIALISED;
  Process();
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
  Process();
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
  socket_.Close();
  initialised_ = false;
}

}  // namespace tw_server
