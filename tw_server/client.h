// The online-service client behind the TW_ entry points: one TCP connection to the first
// reachable of up to three configured servers, requests queued, sent and matched to answers by
// a 16-bit id, and requests that wait too long expired.
//
// No call waits for the network, whatever the peer does:
//   - a connection attempt is started and then looked at in later passes (given up after
//     connect_timeout_ms); each pass starts at most one attempt, the servers are tried in their
//     configured order, and after a round in which none of them answered the next round waits
//     a back-off that doubles up to kMaxBackoffMs. Rounds start only while something waits to
//     be sent or the connection has just been lost.
//   - a message goes out over as many passes as the peer's window needs; a connection that
//     takes no byte of it for kSendStallMs counts as lost, and the message, kept whole in its
//     request, goes out again on the next connection.
//   - a frame reads at most kReceiveBudgetBytes and expands at most kExpandBudgetBytes of
//     answers, however many calls it makes; a larger answer is expanded over several frames,
//     and what is left waits in the stream (and, once the stream holds a frame's work, in the
//     network).
//   - only the first answer to a request is expanded; later ones for the same id are dropped
//     unread, so the block a result handed out stays as it was until the request is closed.
// A frame begins at each Process: it refills the budgets and expires requests (the host calls
// Process once a frame and then polls every request it waits for). Result polls, closes and
// sends do a pass's receiving, sending and dispatching from what is left of the frame's budget,
// and cost the same whatever the number of requests; polls and closes use the network at most
// once a tick (a host polling thousands of requests makes a system call for them, not one
// each), and only Process and SendRequest start a connection attempt. A caller that never calls
// Process still gets its answers: a call that comes kFrameWithoutProcessMs or more after the frame
// began begins the next one itself. While the service works on a request sent in the last second,
// Process ends by letting threads that wait for the caller's processor run (the service is often
// among them on a loopback connection). Single-threaded. The client's memory is its own (plain
// C++), never the host's heap.
#pragma once

#include <cstdint>
#include <filesystem>
#include <list>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/net.h"
#include "tw_server/config.h"
#include "tw_server/message.h"

namespace tw_server {

// How long one connection attempt may stay unanswered before the next server is tried.
inline constexpr int kConnectTimeoutMs = 20000;
// A connection that takes no byte of a waiting message for this long counts as lost.
inline constexpr std::uint32_t kSendStallMs = 10000;
// The longest wait between rounds of connection attempts while no server answers.
inline constexpr std::uint32_t kMaxBackoffMs = 4000;
// What one frame reads at most, so that a peer that keeps sending cannot hold it.
inline constexpr std::size_t kReceiveBudgetBytes = 256 * 1024;
// What one frame expands at most (payload bytes written, and compressed bytes read): a few
// milliseconds of zlib, whatever a few kilobytes on the wire expand to.
inline constexpr std::size_t kExpandBudgetBytes = 1024 * 1024;
// A call this long after the frame began, with no Process since, begins a frame itself: a
// frame of a host that runs at sixty frames a second.
inline constexpr std::uint32_t kFrameWithoutProcessMs = 16;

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
  // The requests' index and queue point into the client itself.
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  int InitAll();
  // Ids run from the last one on, 1 after 65531, passing over those of requests still open;
  // 0 when every id is taken.
  unsigned long SendRequest(const char* data, int length);
  unsigned long GetRequestResult(unsigned long id, char** data, int* length);
  void Process();
  void CloseRequest(unsigned long id);
  void CloseAll();

  // Test seams: the id that the next request follows, and how often a connection to a server
  // has been started (one count per address tried).
  void SetLastIdForTesting(std::uint16_t id) { last_id_ = id; }
  int connect_attempts() const { return connect_attempts_; }
  // Expansion work so far, in the units of kExpandBudgetBytes (per step the larger of bytes
  // read and written), wasted work (corrupt answers, closed requests) included.
  std::uint64_t expansion_work() const { return expansion_work_; }
  bool connected() const { return link_ == Link::Up; }

 private:
  enum class Link {
    Down,        // no socket
    Connecting,  // an attempt started and not answered yet
    Up,          // connected
  };
  using Requests = std::list<RequestEntry>;

  // Refills the frame's budgets and expires requests.
  void BeginFrame(std::uint32_t now);
  enum class Caller {
    Host,  // Process and SendRequest: may start a connection attempt, always use the network
    Poll,  // result polls and closes
  };
  // One pass: connection upkeep, receiving and sending, from what is left of the frame's
  // budgets; begins a frame first when none began for kFrameWithoutProcessMs.
  void Pass(Caller caller);
  void AdvanceConnection(std::uint32_t now, bool may_connect);
  // Starts the attempt for the current slot of the round.
  void StartAttempt(std::uint32_t now);
  // The current slot's attempt failed: the next slot on the next pass, or the round is over.
  void AttemptFailed(std::uint32_t now);
  void SkipEmptySlots();
  void EndFailedRound(std::uint32_t now);
  // Drops a connection that broke; a new round follows after the back-off.
  void LoseConnection(std::uint32_t now);
  void ScheduleRound(std::uint32_t now);
  bool HasQueued() const { return next_to_send_ != requests_.end(); }
  // A message of ours is going out, or one that went out lately has no answer yet.
  bool AwaitingService(std::uint32_t now) const;
  bool PollSocket() const;
  // Hands on what the stream holds and, when `read`, reads what has arrived, up to the frame's
  // budget; false when the peer closed the connection.
  bool Receive(std::uint32_t now, bool read);
  // Hands the whole messages at the front of the stream to their requests, expanding while the
  // frame's budget lasts; false when the stream is malformed.
  bool Dispatch();
  void Send(std::uint32_t now);
  void Expire(std::uint32_t now);
  // The first id from the last one on that no open request holds; 0 when all are held.
  std::uint16_t NextFreeId() const;
  Requests::iterator Find(unsigned long id);
  // Removes a request from the list and from everything that points at it.
  void Erase(Requests::iterator entry);

  std::filesystem::path host_folder_;
  int connect_timeout_ms_;
  bool initialised_ = false;
  Config config_;
  platform::net::TcpSocket socket_;
  MessageStream stream_;
  // The answer at the front of the stream while its expansion spans frames.
  struct Expansion {
    Requests::iterator owner;  // requests_.end() once the request is closed
    std::vector<char> reply;   // header and payload, as RequestEntry::reply
    std::unique_ptr<PayloadExpander> expander;
  };
  std::optional<Expansion> expansion_;
  std::uint64_t expansion_work_ = 0;

  // The frame's budgets: what its calls may still read and expand.
  std::uint32_t frame_tick_ = 0;  // when the frame began
  std::size_t receive_left_ = 0;
  std::size_t expand_left_ = 0;
  std::optional<std::uint32_t> network_tick_;  // when a pass last used the network

  // Requests in order of creation, which is the order they go out in: those before
  // next_to_send_ are sent (so their sentTicks never decrease), the rest queued.
  Requests requests_;
  Requests::iterator next_to_send_ = requests_.end();
  std::unordered_map<std::uint16_t, Requests::iterator> by_id_;  // every request in requests_
  std::uint16_t last_id_ = 0;  // survives CloseAll: ids go on where they were
  int connect_attempts_ = 0;

  // Connection state.
  Link link_ = Link::Down;
  int round_slot_ = -1;                    // address slot the round tries next; -1: no round
  bool reconnect_wanted_ = false;          // a round is due even with nothing to send
  std::uint32_t wait_start_tick_ = 0;      // when the wait before the next round began
  std::uint32_t wait_ms_ = 0;              // its length (differences only: the counter wraps)
  std::uint32_t backoff_ms_ = 0;           // the wait after the next failed round
  std::uint32_t attempt_tick_ = 0;         // when the pending attempt started
  std::uint32_t connected_tick_ = 0;       // when the connection came up
  platform::net::Ipv4 attempt_address_{};  // the address of the pending attempt

  // The message partly on the wire: a copy, so that the stream stays whole even when its
  // request is closed or expires before the last byte is out.
  std::vector<char> in_flight_;
  std::size_t in_flight_sent_ = 0;
  Requests::iterator in_flight_owner_ = requests_.end();  // end() once the request is gone
  std::uint32_t progress_tick_ = 0;                       // when the peer last took a byte of it
};

}  // namespace tw_server
