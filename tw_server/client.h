// The online-service client behind the TW_ entry points: one TCP connection to the first
// reachable of up to three configured servers, requests queued, sent and matched to answers by
// a 16-bit id, and requests that wait too long expired.
//
// Frames never wait for the network: the socket is read only after a zero-time readiness check
// says data is there. They do wait while a connection is being made or a send is blocked.
// Single-threaded. The client's memory is its own (plain C++), never the host's heap.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/net.h"
#include "tw_server/config.h"
#include "tw_server/message.h"

namespace tw_server {

// How long one connection attempt may take before the next server is tried.
inline constexpr int kConnectTimeoutMs = 20000;

struct RequestEntry {
  std::uint16_t id = 0;           // 1 to 65531
  std::uint32_t sentTick = 0;     // tick count when the message went out; 0 before
  std::uint32_t createdTick = 0;  // tick count when the request was queued
  std::vector<char> outgoing;     // the whole message while not yet sent; empty once sent
  std::vector<char> reply;        // the answer's 12 header bytes and expanded payload; empty before
};

class Client {
 public:
  // `host_folder` holds Internet\vrimc.ini and receives Internet\vrimc.dat (the host program's
  // folder; tests pass a temporary one).
  explicit Client(std::filesystem::path host_folder, int connect_timeout_ms = kConnectTimeoutMs);

  int InitAll();
  unsigned long SendRequest(const char* data, int length);
  unsigned long GetRequestResult(unsigned long id, char** data, int* length);
  void Process();
  void CloseRequest(unsigned long id);
  void CloseAll();

  // Test seams: the id that the next request follows, and how often a server connection has
  // been attempted (one count per ConnectToServer).
  void SetLastIdForTesting(std::uint16_t id) { last_id_ = id; }
  int connect_attempts() const { return connect_attempts_; }
  bool connected() const { return socket_.is_open(); }
  // Lets a benchmark sleep until the service has sent something instead of spinning beside it.
  bool WaitReadableForTesting(int timeout_ms) const { return socket_.WaitReadable(timeout_ms); }

 private:
  bool ConnectToServer();
  bool PollSocket() const;
  void Reconnect();
  // Reads what has arrived; false when the peer closed the connection.
  bool Receive();
  // Hands every whole message at the front of the stream to its request; false when the
  // stream is malformed.
  bool Dispatch();
  void SendAndExpire();
  RequestEntry* Find(unsigned long id);

  std::filesystem::path host_folder_;
  int connect_timeout_ms_;
  bool initialised_ = false;
  Config config_;
  platform::net::TcpSocket socket_;
  MessageStream stream_;
  std::vector<RequestEntry> requests_;  // in order of creation
  std::uint16_t last_id_ = 0;           // survives CloseAll: ids go on where they were
  int connect_attempts_ = 0;
};

}  // namespace tw_server
