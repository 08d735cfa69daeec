// RequestRouter: binds the request-server libraries by a two-letter prefix, sends every
// outgoing request to the server its list names, keeps each sent request until its answer has
// been handled, and gives every bound server its per-frame Process call.
//
// One request:  text "TW|open&page.zep" -> CommandList -> the outgoing hook (the browser's LW
// processing: runs and removes LW_ commands, stamps the rest with GID and access key) ->
// commands left with an empty name are dropped -> binary form in a host-heap buffer ->
// <P>_SendRequest of the first bound server with that prefix and a SendRequest -> buffer freed
// at once -> a PendingRequest {server, server id, router id, flags}.
// One answer:   ProcessAnswers polls <P>_GetRequestResult of every pending request; only
// REQUEST_READY counts; the answer is decoded, logged, handed to the answer hook, and the request
// is closed (<P>_CloseRequest releases the server's buffer).
//
// Seam for the browser (sxpbrowser owns the process's one router and fills both hooks):
//   SetOutgoingHook   ProcessOutgoingCommands(browser, list, newPage), run inside Send on every
//                     routed list before anything is sent. It must give every LW command an
//                     empty name so that Send drops it, and may route further requests.
//   SetAnswerHook     runs the LW commands of one decoded answer, in order. It may route
//                     further requests; those are first polled on the next pass.
// Without hooks, lists are sent as parsed and answers are decoded, logged and closed.
//
// Router ids start at 1 and count up for every request a server takes, across all browsers and
// servers; they are never reused. A pending request whose answer has not been handled within
// kPendingLifetimeMs (one its server never reports ready, one refused with server id 0, one
// nobody collects) is closed at its server and dropped, so that the requests polled every frame
// stay those that can still be answered. The lifetime is longer than any server keeps a request
// waiting for its answer, so a caller polling the server sees the server's own statuses first.
//
// Missing libraries and entry points: a library that does not load is not recorded, so its
// prefix is not served; an entry point that is missing stays null and is never called. Nothing
// is reported.
//
// Not thread-safe: everything runs on the host's thread inside its frame loop. Hooks may
// re-enter Send, which can grow the pending table, so nothing here keeps pointers into it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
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

// Requests routed while this many are pending are refused (logged): every pending request is
// polled each frame, so a page or an answer that asks for requests by the thousand would
// otherwise make every later frame poll them all.
inline constexpr std::size_t kMaxPendingRequests = 1024;

struct PendingRequest {
  int serverIndex;         // index into servers()
  unsigned long serverId;  // what <P>_SendRequest returned, kept even when 0
  int routerId;            // the router's id, returned to the caller
  int flags;               // kAnswerPass
  std::uint32_t sentTick;  // GetTickCount() when the server took it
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

  // <P>_Process of every bound server, in binding order; then pending requests past their
  // lifetime are closed and dropped.
  void ProcessServers();
  // The answer pass: every pending request that existed when the pass began and whose server
  // reports REQUEST_READY is decoded, handed to the answer hook and closed, in pending order.
  void ProcessAnswers();
  // Closes the pending request with that router id (the server's CloseRequest, when it has one).
  void CloseRequest(int routerId);
  // Polls one pending request and decodes a ready answer into `out` (cleared first). The
  // server's result; 1 when no pending request with that id has a server that can answer.
  unsigned long GetResult(int routerId, CommandList* out);
  // <P>_CloseAll of every bound server. The pending table is left as it is.
  void CloseAllRequests();
  // Frees every bound library and empties the server table; pending requests are dropped and
  // <P>_CloseAll is not called.
  void UnloadServers();

  const std::vector<ServerEntry>& servers() const { return servers_; }
  const std::vector<PendingRequest>& pending() const { return pending_; }

 private:
  void ExpirePending();

  platform::dynlib::Loader& loader_;
  DebugLog& log_;
  OutgoingHook outgoing_;
  AnswerHook answer_;
  std::vector<ServerEntry> servers_;     // in binding order
  std::vector<PendingRequest> pending_;  // in the order sent
  int next_id_ = 1;                      // never reused or reset
};

}  // namespace messaging
