#include "messaging/request_router.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "host/heap.h"
#include "platform/clock.h"

namespace messaging {
namespace {

constexpr size_t kPendingGrowth = 64;  // the pending table grows by this many entries

template <class Entry>
Entry FindEntry(platform::dynlib::Loader& loader, platform::dynlib::Module module,
                const char* format, const char* prefix) {
  char name[128];
  std::snprintf(name, sizeof name, format, prefix);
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
  log_.WriteList("%s\n", list);
  return Send(browser, &list, newPage, flags);
}

int RequestRouter::Send(Browser* browser, CommandList* list, bool newPage, int flags) {
  if (outgoing_) outgoing_(browser, *list, newPage);
  for (int i = list->count - 1; i >= 0; --i)
    if (list->commands[i].name[0] == '\0') list->RemoveCommand(i);

  if (pending_.size() >= kMaxPendingRequests) {
    log_.Write("request refused: %zu requests await their answers\n", pending_.size());
    return 0;
  }
  for (size_t index = 0; index < servers_.size(); ++index) {
    // Copied: the server may not be called with a pointer into a table that could move.
    const ServerEntry server = servers_[index];
    if (std::strcmp(server.prefix, list->server) != 0) continue;
    int size = list->WriteBinary(nullptr, 0);
    if (size < 0) return 0;  // too large for any server to take
    char* buffer = static_cast<char*>(_ExMalloc(size));
    list->WriteBinary(buffer, size);
    if (!server.SendRequest) {
      _ExFree(buffer);
      continue;  // a later entry with the same prefix may take it
    }
    unsigned long server_id = server.SendRequest(buffer, size);
    _ExFree(buffer);  // the server has copied what it keeps
    if (pending_.size() == pending_.capacity()) pending_.reserve(pending_.size() + kPendingGrowth);
    int router_id = next_id_++;
    pending_.push_back(
        {static_cast<int>(index), server_id, router_id, flags, platform::clock::GetTickCount()});
    return router_id;
  }
  return 0;
}

void RequestRouter::ProcessServers() {
  for (size_t i = 0; i < servers_.size(); ++i)
    if (ProcessEntry process = servers_[i].Process) process();
  ExpirePending();
}

void RequestRouter::ExpirePending() {
  std::uint32_t now = platform::clock::GetTickCount();
  for (size_t i = 0; i < pending_.size();) {
    if (now - pending_[i].sentTick <= kPendingLifetimeMs) {
      ++i;
      continue;
    }
    // Closing at the server releases what it still holds for the request (an answer nobody
    // took, a message still queued).
    CloseRequest(pending_[i].routerId);
  }
}

void RequestRouter::ProcessAnswers() {
  // Requests routed by the answer hook land behind `end` and wait for the next pass.
  size_t end = pending_.size();
  size_t i = 0;
  while (i < end && i < pending_.size()) {
    PendingRequest request = pending_[i];
    GetRequestResultEntry get_result = servers_[request.serverIndex].GetRequestResult;
    char* data = nullptr;
    int length = 0;
    if (!(request.flags & kAnswerPass) || !get_result ||
        get_result(request.serverId, &data, &length) != REQUEST_READY) {
      ++i;
      continue;
    }
    CommandList answer;
    if (data && length > 0) answer.ReadBinary(data, length);
    log_.WriteList("-->%s\n", answer);
    if (answer_) answer_(answer, request);
    CloseRequest(request.routerId);
    --end;  // the entry that moved into place i is looked at next
  }
}

void RequestRouter::CloseRequest(int routerId) {
  for (size_t i = 0; i < pending_.size(); ++i) {
    if (pending_[i].routerId != routerId) continue;
    if (CloseRequestEntry close = servers_[pending_[i].serverIndex].CloseRequest)
      close(pending_[i].serverId);
    pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i));
    return;
  }
}

unsigned long RequestRouter::GetResult(int routerId, CommandList* out) {
  out->Clear();
  for (const PendingRequest& request : pending_) {
    if (request.routerId != routerId) continue;
    GetRequestResultEntry get_result = servers_[request.serverIndex].GetRequestResult;
    if (!get_result) continue;
    char* data = nullptr;
    int length = 0;
    unsigned long result = get_result(request.serverId, &data, &length);
    if (result == REQUEST_READY && data && length > 0) out->ReadBinary(data, length);
    return result;
  }
  return 1;
}

void RequestRouter::CloseAllRequests() {
  for (size_t i = 0; i < servers_.size(); ++i)
    if (CloseAllEntry close_all = servers_[i].CloseAll) close_all();
}

void RequestRouter::UnloadServers() {
  for (const ServerEntry& server : servers_) loader_.Free(server.module);
  servers_.clear();
  pending_.clear();
}

}  // namespace messaging
