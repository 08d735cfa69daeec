/*
 * Turns request text into binary messages for the loaded server libraries and brings their answers
 * back to a hook. A request moves one way through two maps that all methods share, from waiting_
 * (when the servers are full) to pending_, and leaves when it is closed. Ids only rise and are
 * sent in that order, so the first entry of either map is its oldest. The host calls
 * ProcessServers and ProcessAnswers once per frame, and these do the sending, polling and expiry.
 * Requests refer to servers by position in servers_, so entries must not be removed or reordered
 * while requests are held.
 */
#include "messaging/request_router.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "host/heap.h"
#include "platform/clock.h"

namespace messaging {
namespace {

template <class Entry>
Entry FindEntry(platform::dynlib::Loader& loader, platform::dynlib::Module module,
                const char* format, const char* prefix) {
  char name[128];
  std::snprintf(name, sizeof name, format, prefix);
  // The cast checks nothing: Entry must match the signature of the library's function exactly.
  return reinterpret_cast<Entry>(loader.Find(module, name));
}

}  // namespace

RequestRouter::RequestRouter(platform::dynlib::Loader& loader, DebugLog& log)
    : loader_(loader), log_(log) {}

RequestRouter::~RequestRouter() {
  UnloadServers();
}

void RequestRouter::BindRequestServers() {
  BindServer("VS", "VandServer.DLL");
  BindServer("TW", "TW_Server.DLL");
}

void RequestRouter::BindServer(const char* prefix, const char* file) {
  auto module = loader_.Load(file);
  if (!module.ok()) return;  // that prefix is then not served
  ServerEntry entry{};
  // Cut to 31 characters, but a list's server field holds at most 15, so a longer prefix could
  // never match in ServerFor.
  std::snprintf(entry.prefix, sizeof entry.prefix, "%s", prefix);
  entry.SendRequest = FindEntry<SendRequestEntry>(loader_, *module, kSendRequestName, prefix);
  entry.GetRequestResult =
      FindEntry<GetRequestResultEntry>(loader_, *module, kGetRequestResultName, prefix);
  entry.Process = FindEntry<ProcessEntry>(loader_, *module, kProcessName, prefix);
  entry.CloseAll = FindEntry<CloseAllEntry>(loader_, *module, kCloseAllName, prefix);
  entry.CloseRequest = FindEntry<CloseRequestEntry>(loader_, *module, kCloseRequestName, prefix);
  entry.module = *module;
  servers_.push_back(entry);
}

int RequestRouter::RouteRequest(Browser* browser, const char* text, bool newPage) {
  return SendText(browser, text, newPage, kAnswerPass);
}

int RequestRouter::SendText(Browser* browser, const char* text, bool newPage, int flags) {
  CommandList list;
  list.ParseText(text);
  // Logged before Send, so the log shows the commands the outgoing hook later removes.
  log_.WriteList("%s\n", list);
  return Send(browser, &list, newPage, flags);
}

int RequestRouter::Send(Browser* browser, CommandList* list, bool newPage, int flags) {
  // Runs before the server lookup and before an id is taken, so requests the hook routes itself
  // get lower ids than this one.
  if (outgoing_) outgoing_(browser, *list, newPage);
  // Backwards, because RemoveCommand closes the gap and would shift commands not yet visited. A
  // list left with no commands is still sent.
  for (int i = list->count - 1; i >= 0; --i)
    if (list->commands[i].name[0] == '\0') list->RemoveCommand(i);

  const int index = ServerFor(list->server);
  if (index < 0) return 0;
  const int size = list->WriteBinary(nullptr, 0);
  if (size < 0) return 0;  // too large for any server to take
  const int router_id = next_id_++;
  // The waiting_ check keeps the order: if 1025 waits and an answer frees a slot, 1026 must still
  // queue behind it. ExpirePending relies on that order.
  if (waiting_.empty() && pending_.size() < kMaxRequestsAtServers) {
    char* buffer = static_cast<char*>(_ExMalloc(size));
    list->WriteBinary(buffer, size);
    Dispatch(index, router_id, flags, buffer, size);
    _ExFree(buffer);
  } else {
    std::string binary(static_cast<size_t>(size), '\0');
    list->WriteBinary(binary.data(), size);
    waiting_.emplace(router_id, QueuedRequest{index, router_id, flags, std::move(binary)});
  }
  return router_id;
}

int RequestRouter::ServerFor(const char* prefix) const {
  for (size_t index = 0; index < servers_.size(); ++index)
    if (std::strcmp(servers_[index].prefix, prefix) == 0 && servers_[index].SendRequest)
      return static_cast<int>(index);
  return -1;
}

void RequestRouter::Dispatch(int serverIndex, int routerId, int flags, const char* binary,
                             int size) {
  // Copied: the server may not be called with a pointer into a table that could move.
  const ServerEntry server = servers_[static_cast<size_t>(serverIndex)];
  unsigned long server_id = server.SendRequest(const_cast<char*>(binary), size);
  pending_.emplace(routerId, PendingRequest{serverIndex, server_id, routerId, flags,
                                            platform::clock::GetTickCount()});
}

void RequestRouter::SendWaiting() {
  while (!waiting_.empty() && pending_.size() < kMaxRequestsAtServers) {
    // Taken out of the map before Dispatch calls the server, so no iterator or reference into
    // waiting_ is held across that call.
    QueuedRequest next = std::move(waiting_.begin()->second);
    waiting_.erase(waiting_.begin());
    // The server gets its request in a host-heap buffer, as every request goes out.
    const int size = static_cast<int>(next.binary.size());
    char* buffer = static_cast<char*>(_ExMalloc(size));
    if (size > 0) std::memcpy(buffer, next.binary.data(), next.binary.size());
    Dispatch(next.serverIndex, next.routerId, next.flags, buffer, size);
    _ExFree(buffer);
  }
}

void RequestRouter::ProcessServers() {
  SendWaiting();
  for (size_t i = 0; i < servers_.size(); ++i)
    if (ProcessEntry process = servers_[i].Process) process();
  ExpirePending();
}

void RequestRouter::ExpirePending() {
  // Requests go out in the order of their ids, so the oldest come first.
  std::uint32_t now = platform::clock::GetTickCount();
  // Unsigned subtraction survives the tick counter's wrap: sent at 0xFFFFFF00 and now 0x100 gives
  // 512 ms. The loop can stop at the first young entry, and it ends because CloseRequest erases
  // the entry each time.
  while (!pending_.empty() && now - pending_.begin()->second.sentTick > kPendingLifetimeMs) {
    // Closing at the server releases what it still holds for the request (an answer nobody
    // took, a message still queued).
    CloseRequest(pending_.begin()->first);
  }
}

void RequestRouter::ProcessAnswers() {
  if (pending_.empty()) return;
  // Requests sent while the pass runs (by the answer hook) wait for the next pass.
  const int last = pending_.rbegin()->first;
  // With more pending than one pass polls, the pass starts where the last one stopped and
  // wraps round to the first.
  const int start = pending_.size() > kPollsPerPass ? resume_id_ : 0;
  bool wrapped = false;
  int key = start;
  // By key, not iterator: the hook may send and close requests, this one included.
  for (size_t polls = 0; polls < kPollsPerPass;) {
    auto it = pending_.lower_bound(key);
    // Before the wrap the limit is the last id present at the start; after it, the id just below
    // start, so no request is polled twice in a pass.
    if (it == pending_.end() || it->first > (wrapped ? start - 1 : last)) {
      if (wrapped || start == 0) break;
      wrapped = true;
      key = 0;
      continue;
    }
    const PendingRequest request = it->second;
    // Advanced before the skip below, so a request that is not ready cannot hold up the pass.
    // Skipped requests count as polls too.
    key = request.routerId + 1;
    ++polls;
    GetRequestResultEntry get_result = servers_[request.serverIndex].GetRequestResult;
    char* data = nullptr;
    int length = 0;
    // Without kAnswerPass the server is not even asked, and the answer stays for GetResult.
    if (!(request.flags & kAnswerPass) || !get_result ||
        get_result(request.serverId, &data, &length) != REQUEST_READY)
      continue;
    CommandList answer;
    // Decoded before the close, which lets the server release the buffer. A ready answer without
    // data reaches the hook as an empty list.
    if (data && length > 0) answer.ReadBinary(data, length);
    log_.WriteList("-->%s\n", answer);
    if (answer_) answer_(answer, request);
    CloseRequest(request.routerId);
  }
  resume_id_ = key;
}

void RequestRouter::CloseRequest(int routerId) {
  if (auto it = pending_.find(routerId); it != pending_.end()) {
    const PendingRequest request = it->second;
    // Erased before the server is called, so a nested or repeated close finds nothing and the
    // server is told once.
    pending_.erase(it);
    if (CloseRequestEntry close = servers_[request.serverIndex].CloseRequest)
      close(request.serverId);
    return;
  }
  waiting_.erase(routerId);  // never reached its server
}

// Leaves the request pending even when its answer is ready; the caller ends it with CloseRequest,
// otherwise it stays until it expires.
unsigned long RequestRouter::GetResult(int routerId, CommandList* out) {
  out->Clear();
  auto it = pending_.find(routerId);
  if (it == pending_.end()) return waiting_.count(routerId) ? 0 : 1;
  const PendingRequest request = it->second;
  GetRequestResultEntry get_result = servers_[request.serverIndex].GetRequestResult;
  if (!get_result) return 1;
  char* data = nullptr;
  int length = 0;
  unsigned long result = get_result(request.serverId, &data, &length);
  if (result == REQUEST_READY && data && length > 0) out->ReadBinary(data, length);
  return result;
}

std::vector<PendingRequest> RequestRouter::pending() const {
  std::vector<PendingRequest> list;
  list.reserve(pending_.size());
  for (const auto& entry : pending_) list.push_back(entry.second);
  return list;
}

void RequestRouter::CloseAllRequests() {
  for (size_t i = 0; i < servers_.size(); ++i)
    if (CloseAllEntry close_all = servers_[i].CloseAll) close_all();
}

void RequestRouter::UnloadServers() {
  // The entry points die with their libraries, so the table and all requests indexing it go too.
  // next_id_ is kept, so an old id cannot match a later request.
  for (const ServerEntry& server : servers_) loader_.Free(server.module);
  servers_.clear();
  pending_.clear();
  waiting_.clear();
}

}  // namespace messaging
