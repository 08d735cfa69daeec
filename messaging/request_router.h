// RequestRouter: binds the request-server libraries by a two-letter prefix, sends every
// outgoing request to the server its list names, keeps each sent request until its answer has
// been handled, and gives every bound server its per-frame Process call.
//
// One request:  text "TW|open&page.zep" -> CommandList -> the outgoing hook (the browser's LW
// processing: runs and removes LW_ commands, stamps the rest with GID and access key) ->
// commands left with an empty name are dropped -> the router id -> binary form in a host-heap
// buffer -> <P>_SendRequest of the first bound server with that prefix and a SendRequest ->
// buffer freed at once -> a PendingRequest {server, server id, router id, flags}.
// While kMaxRequestsAtServers requests await their answers, a new one waits its turn in the
// router (its binary form kept) and goes out, first come first served, at the start of a later
// frame's ProcessServers once answers have made room. Every request a server can take is
// taken, whatever the count: the limit bounds the polling, not what a page may ask for.
// One answer:   ProcessAnswers polls <P>_GetRequestResult of the pending requests, at most
// kPollsPerPass a pass, going on where the last pass stopped; only REQUEST_READY counts; the
// answer is decoded, logged, handed to the answer hook, and the request is closed
// (<P>_CloseRequest releases the server's buffer).
//
// Seam for the browser (sxpbrowser owns the process's one router and fills both hooks):
//   SetOutgoingHook   ProcessOutgoingCommands(browser, list, newPage), run inside Send on every
//                     routed list before anything is sent. It must give every LW command an
//                     empty name so that Send drops it, and may route further requests.
//   SetAnswerHook     runs the LW commands of one decoded answer, in order. It may route
//                     further requests; those are first polled on the next pass.
// Without hooks, lists are sent as parsed and answers are decoded, logged and closed.
//
// Router ids start at 1 and count up for every request a server takes (or will take once its
// turn comes), across all browsers and servers; they are never reused. A pending request whose
// answer has not been handled within kPendingLifetimeMs of its sending (one its server never
// reports ready, one refused with server id 0, one nobody collects) is closed at its server and
// dropped, so that the requests polled stay those that can still be answered. The lifetime is
// longer than any server keeps a request waiting for its answer, so a caller polling the server
// sees the server's own statuses first. A request waiting its turn has no lifetime: the
// requests ahead of it leave within theirs.
//
// Cost: sending, closing and finding a request by its router id take logarithmic time in the
// requests held; a pass polls at most kPollsPerPass of them.
//
// Missing libraries and entry points: a library that does not load is not recorded, so its
// prefix is not served; an entry point that is missing stays null and is never called. Nothing
// is reported.
//
// Not thread-safe: everything runs on the host's thread inside its frame loop. Hooks may
// re-enter Send and CloseRequest, so nothing here keeps an iterator across a call out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "messaging/command_list.h"
#include "messaging/debug_log.h"
#include "messaging/request_server.h"
#include "platform/dynlib.h"

namespace sxpbrowser {
struct Browser;  // one of the eight browsers; defined by the browser library
}

namespace messaging {

using sxpbrowser::Browser;

// PendingRequest::flags
inline constexpr int kAnswerPass = 1;  // bit 0: the answer is handled by ProcessAnswers

// How long a pending request may wait for its answer to be handled. The online-service client
// keeps a request up to 180 s unsent and then 30 s unanswered; past both, nothing can come.
inline constexpr std::uint32_t kPendingLifetimeMs = 240000;

struct ServerEntry {
  char prefix[32];                         // "VS", "TW", "QD"
  SendRequestEntry SendRequest;            // <P>_SendRequest, or null
  GetRequestResultEntry GetRequestResult;  // <P>_GetRequestResult, or null
  CloseRequestEntry CloseRequest;          // <P>_CloseRequest, or null
  ProcessEntry Process;                    // <P>_Process, or null
  CloseAllEntry CloseAll;                  // <P>_CloseAll, or null
  platform::dynlib::Module module;         // the loaded library
};

// Requests at the servers at once: later ones wait their turn in the router. Every pending
// request may be polled, so this bounds what the servers hold for the browser, not what a page
// may ask for.
inline constexpr std::size_t kMaxRequestsAtServers = 1024;
// Pending requests one answer pass polls: with more pending, each pass goes on where the last
// stopped, so every request is still polled every few frames and a frame's polling and answer
// handling stay bounded.
inline constexpr std::size_t kPollsPerPass = 256;

struct PendingRequest {
  int serverIndex;         // index into servers()
  unsigned long serverId;  // what <P>_SendRequest returned, kept even when 0
  int routerId;            // the router's id, returned to the caller
  int flags;               // kAnswerPass
  std::uint32_t sentTick;  // GetTickCount() when the server took it
};

// A request that waits for its turn to go to its server.
struct QueuedRequest {
  int serverIndex;     // index into servers()
  int routerId;        // the router's id, returned to the caller
  int flags;           // kAnswerPass
  std::string binary;  // the binary form to send
};

class RequestRouter {
 public:
  using OutgoingHook = std::function<void(Browser* browser, CommandList& list, bool newPage)>;
  using AnswerHook = std::function<void(CommandList& answer, const PendingRequest& request)>;

  // Libraries come from `loader`; log lines go to `log`.
  explicit RequestRouter(platform::dynlib::Loader& loader, DebugLog& log = GlobalLog());
  ~RequestRouter();  // unloads what is still bound
  RequestRouter(const RequestRouter&) = delete;
  RequestRouter& operator=(const RequestRouter&) = delete;

  void SetOutgoingHook(OutgoingHook hook) { outgoing_ = std::move(hook); }
  void SetAnswerHook(AnswerHook hook) { answer_ = std::move(hook); }

  // Prefix "VS" from "VandServer.DLL", then "TW" from "TW_Server.DLL".
  void BindRequestServers();
  // Loads `file` and records its entry points under `prefix`; nothing when it does not load.
  void BindServer(const char* prefix, const char* file);

  // The single entry for outgoing requests: SendText(browser, text, newPage, kAnswerPass).
  int RouteRequest(Browser* browser, const char* text, bool newPage);
  // Parses `text`, logs it, and sends it; the router id, or 0 when no server took it.
  int SendText(Browser* browser, const char* text, bool newPage, int flags);
  // Runs the outgoing hook on `list`, drops emptied commands and sends the rest; the router
  // id, or 0 when no server took it. `list` is changed.
  int Send(Browser* browser, CommandList* list, bool newPage, int flags);

  // Requests whose turn has come go to their servers; then <P>_Process of every bound server,
  // in binding order; then pending requests past their lifetime are closed and dropped.
  void ProcessServers();
  // The answer pass: of the pending requests that existed when the pass began, up to
  // kPollsPerPass are polled in pending order (from where the last pass stopped, when there
  // are more); each whose server reports REQUEST_READY is decoded, handed to the answer hook
  // and closed.
  void ProcessAnswers();
  // Closes the pending request with that router id (the server's CloseRequest, when it has one);
  // one still waiting its turn is dropped without reaching its server.
  void CloseRequest(int routerId);
  // Polls one pending request and decodes a ready answer into `out` (cleared first). The
  // server's result; 0 while the request waits its turn; 1 when no request with that id has a
  // server that can answer.
  unsigned long GetResult(int routerId, CommandList* out);
  // <P>_CloseAll of every bound server. The pending table is left as it is.
  void CloseAllRequests();
  // Frees every bound library and empties the server table; pending and waiting requests are
  // dropped and <P>_CloseAll is not called.
  void UnloadServers();

  const std::vector<ServerEntry>& servers() const { return servers_; }
  // The requests at their servers, in the order sent (a copy).
  std::vector<PendingRequest> pending() const;
  // The requests waiting for their turn.
  std::size_t waiting() const { return waiting_.size(); }

 private:
  // The first server with `prefix` and a SendRequest; -1 when none.
  int ServerFor(const char* prefix) const;
  // Hands `binary` to the server and records the request as pending.
  void Dispatch(int serverIndex, int routerId, int flags, const char* binary, int size);
  void SendWaiting();
  void ExpirePending();

  platform::dynlib::Loader& loader_;
  DebugLog& log_;
  OutgoingHook outgoing_;
  AnswerHook answer_;
  std::vector<ServerEntry> servers_;  // in binding order
  // By router id, which is also the order sent: requests go out in the order of their ids.
  std::map<int, PendingRequest> pending_;
  std::map<int, QueuedRequest> waiting_;  // by router id: the first is the next to go
  int next_id_ = 1;                       // never reused or reset
  int resume_id_ = 0;                     // where the next answer pass starts polling
};

}  // namespace messaging
