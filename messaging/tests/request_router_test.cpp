#include "messaging/request_router.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "outside/host_heap/host_heap.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "platform/testing.h"

namespace messaging {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// ---- In-process request servers -------------------------------------------------------------

// What one fake server saw and what it answers. Entry points are plain functions, so the
// fakes live in a fixed table and each entry point is instantiated per table slot.
struct FakeServer {
  std::vector<std::string> requests;             // bytes of each SendRequest
  std::vector<std::string> calls;                // "send", "get 7", "close 7", "process", ...
  std::map<unsigned long, std::string> answers;  // ready answers by server id
  std::vector<unsigned long> ids;                // ids SendRequest hands out, in order
  long blocks_during_send = -1;                  // host-heap blocks live inside SendRequest
};

constexpr int kFakeCount = 3;
FakeServer fakes[kFakeCount];

template <int N>
unsigned long FakeSend(char* data, int length) {
  FakeServer& fake = fakes[N];
  fake.requests.emplace_back(data, static_cast<size_t>(length));
  fake.calls.push_back("send");
  fake.blocks_during_send = host_heap::LiveBlocks();
  if (fake.ids.empty()) return 0;
  unsigned long id = fake.ids.front();
  fake.ids.erase(fake.ids.begin());
  return id;
}
template <int N>
unsigned long FakeGet(unsigned long id, char** data, int* length) {
  FakeServer& fake = fakes[N];
  fake.calls.push_back("get " + std::to_string(id));
  auto it = fake.answers.find(id);
  if (it == fake.answers.end()) return 129;  // not ready: only 128 counts
  *data = it->second.data();
  *length = static_cast<int>(it->second.size());
  return REQUEST_READY;
}
template <int N>
void FakeProcess() {
  fakes[N].calls.push_back("process");
}
template <int N>
void FakeCloseAll() {
  fakes[N].calls.push_back("closeall");
}
template <int N>
void FakeCloseRequest(unsigned long id) {
  fakes[N].calls.push_back("close " + std::to_string(id));
  fakes[N].answers.erase(id);
}

template <int N>
void* FakeEntry(const std::string& suffix) {
  if (suffix == "SendRequest") return reinterpret_cast<void*>(&FakeSend<N>);
  if (suffix == "GetRequestResult") return reinterpret_cast<void*>(&FakeGet<N>);
  if (suffix == "Process") return reinterpret_cast<void*>(&FakeProcess<N>);
  if (suffix == "CloseAll") return reinterpret_cast<void*>(&FakeCloseAll<N>);
  if (suffix == "CloseRequest") return reinterpret_cast<void*>(&FakeCloseRequest<N>);
  return nullptr;
}

// A loader that records every call and serves the fakes by file name. Each fake answers only
// to names with its own prefix, so a wrong prefix shows up as a missing entry point.
class RecordingLoader final : public platform::dynlib::Loader {
 public:
  struct Library {
    int fake;                       // index into fakes
    std::string prefix;             // entry points answer under this prefix only
    std::set<std::string> missing;  // entry-point suffixes the library lacks
  };

  std::map<std::string, Library> libraries;  // by file name
  std::vector<std::string> loads, finds;
  std::vector<int> frees;

  platform::Result<platform::dynlib::Module> Load(std::string_view file_name) override {
    loads.emplace_back(file_name);
    auto it = libraries.find(std::string(file_name));
    if (it == libraries.end()) return platform::Error{"not found"};
    return reinterpret_cast<platform::dynlib::Module>(&it->second);
  }

  void* Find(platform::dynlib::Module module, std::string_view name) override {
    finds.emplace_back(name);
    auto* library = static_cast<Library*>(module);
    std::string plain = platform::dynlib::ExportedName(name);
    std::string head = library->prefix + "_";
    if (plain.rfind(head, 0) != 0) return nullptr;
    std::string suffix = plain.substr(head.size());
    if (library->missing.count(suffix)) return nullptr;
    switch (library->fake) {
      case 0:
        return FakeEntry<0>(suffix);
      case 1:
        return FakeEntry<1>(suffix);
      default:
        return FakeEntry<2>(suffix);
    }
  }

  void Free(platform::dynlib::Module module) override {
    frees.push_back(static_cast<Library*>(module)->fake);
  }
};

class RequestRouterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (FakeServer& fake : fakes) fake = FakeServer{};
  }

  // A library "<prefix>.DLL" served by fake `index`, handing out `ids`.
  void AddServer(int index, const std::string& file, const std::string& prefix,
                 std::vector<unsigned long> ids = {}, std::set<std::string> missing = {}) {
    loader_.libraries[file] = {index, prefix, std::move(missing)};
    fakes[index].ids = std::move(ids);
  }

  // The binary form of the text form `text`.
  static std::string Binary(const char* text) {
    CommandList list;
    list.ParseText(text);
    std::string bytes(static_cast<size_t>(list.WriteBinary(nullptr, 0)), '\0');
    list.WriteBinary(bytes.data(), static_cast<int>(bytes.size()));
    return bytes;
  }

  static std::string Text(const CommandList& list) {
    std::string text(static_cast<size_t>(list.WriteText(nullptr, 0)), '\0');
    text.resize(static_cast<size_t>(list.WriteText(text.data(), static_cast<int>(text.size()))));
    return text;
  }

  RecordingLoader loader_;
  DebugLog log_;  // off: these tests write no s.log
  RequestRouter router_{loader_, log_};
};

// ---- Binding --------------------------------------------------------------------------------

TEST_F(RequestRouterTest, BindsVandServerThenTwUnderExactDecoratedNames) {
  AddServer(0, "VandServer.DLL", "VS");
  AddServer(1, "TW_Server.DLL", "TW");
  router_.BindRequestServers();
  EXPECT_THAT(loader_.loads, ElementsAre("VandServer.DLL", "TW_Server.DLL"));
  EXPECT_THAT(loader_.finds,
              ElementsAre("?VS_SendRequest@@YAKPADH@Z", "?VS_GetRequestResult@@YAKKPAPADPAH@Z",
                          "?VS_Process@@YAXXZ", "?VS_CloseAll@@YAXXZ", "?VS_CloseRequest@@YAXK@Z",
                          "?TW_SendRequest@@YAKPADH@Z", "?TW_GetRequestResult@@YAKKPAPADPAH@Z",
                          "?TW_Process@@YAXXZ", "?TW_CloseAll@@YAXXZ", "?TW_CloseRequest@@YAXK@Z"));
  ASSERT_EQ(router_.servers().size(), 2u);
  EXPECT_STREQ(router_.servers()[0].prefix, "VS");
  EXPECT_STREQ(router_.servers()[1].prefix, "TW");
}

TEST_F(RequestRouterTest, WithoutLibrariesEveryRequestReturnsZeroButTheHookStillRuns) {
  router_.BindRequestServers();
  EXPECT_THAT(loader_.loads, ElementsAre("VandServer.DLL", "TW_Server.DLL"));
  EXPECT_THAT(router_.servers(), IsEmpty());
  std::vector<std::string> seen;
  router_.SetOutgoingHook([&](Browser*, CommandList& list, bool) {
    for (int i = 0; i < list.count; ++i) {
      seen.emplace_back(list.commands[i].name);
      if (std::strncmp(list.commands[i].name, "LW_", 3) == 0) list.commands[i].name[0] = '\0';
    }
  });
  EXPECT_EQ(router_.RouteRequest(nullptr, "TW|LW_key&abc|open&a.zep", true), 0);
  EXPECT_EQ(router_.RouteRequest(nullptr, "QD|get&x", false), 0);
  EXPECT_THAT(seen, ElementsAre("LW_key", "open", "get"));
  EXPECT_THAT(router_.pending(), IsEmpty());
  router_.ProcessServers();  // nothing bound, nothing called
  router_.ProcessAnswers();
}

TEST_F(RequestRouterTest, MissingEntryPointsAreNeverCalled) {
  AddServer(0, "TW_Server.DLL", "TW", {7}, {"Process", "CloseRequest", "GetRequestResult"});
  router_.BindRequestServers();
  ASSERT_EQ(router_.servers().size(), 1u);
  EXPECT_EQ(router_.servers()[0].Process, nullptr);
  int id = router_.RouteRequest(nullptr, "TW|get&x", false);
  EXPECT_EQ(id, 1);
  router_.ProcessServers();
  router_.ProcessAnswers();
  CommandList out;
  EXPECT_EQ(router_.GetResult(id, &out), 1u);  // no server that can answer
  router_.CloseRequest(id);
  router_.CloseAllRequests();
  EXPECT_THAT(fakes[0].calls, ElementsAre("send", "closeall"));
  EXPECT_THAT(router_.pending(), IsEmpty());
}

TEST_F(RequestRouterTest, DuplicatePrefixGoesToTheFirstEntryWithSendRequestAndBothProcess) {
  AddServer(0, "a.dll", "TW", {}, {"SendRequest"});
  AddServer(1, "b.dll", "TW", {5});
  AddServer(2, "c.dll", "TW", {9});
  router_.BindServer("TW", "a.dll");
  router_.BindServer("TW", "b.dll");
  router_.BindServer("TW", "c.dll");
  EXPECT_EQ(router_.RouteRequest(nullptr, "TW|get&x", false), 1);
  EXPECT_THAT(fakes[1].requests, ElementsAre(Binary("get&x")));
  EXPECT_THAT(fakes[2].requests, IsEmpty());
  ASSERT_EQ(router_.pending().size(), 1u);
  EXPECT_EQ(router_.pending()[0].serverIndex, 1);
  EXPECT_EQ(router_.pending()[0].serverId, 5u);
  router_.ProcessServers();
  for (int i : {0, 1, 2}) EXPECT_THAT(fakes[i].calls, ::testing::Contains("process"));
}

TEST_F(RequestRouterTest, PrefixMatchIsExactAndCaseSensitive) {
  AddServer(0, "TW_Server.DLL", "TW", {1, 2, 3});
  router_.BindRequestServers();
  EXPECT_EQ(router_.RouteRequest(nullptr, "tw|get&x", false), 0);
  EXPECT_EQ(router_.RouteRequest(nullptr, "TWX|get&x", false), 0);
  EXPECT_EQ(router_.RouteRequest(nullptr, "get&x", false), 0);
  EXPECT_THAT(fakes[0].requests, IsEmpty());
}

// ---- Sending --------------------------------------------------------------------------------

TEST_F(RequestRouterTest, RouterIdsCountUpAcrossBrowsersAndServersAndAreNeverReused) {
  AddServer(0, "VandServer.DLL", "VS", {40, 41});
  AddServer(1, "TW_Server.DLL", "TW", {50, 51});
  router_.BindRequestServers();
  auto* browser_a = reinterpret_cast<Browser*>(0x10);
  auto* browser_b = reinterpret_cast<Browser*>(0x20);
  EXPECT_EQ(router_.RouteRequest(browser_a, "TW|get&a", true), 1);
  EXPECT_EQ(router_.RouteRequest(browser_b, "VS|get&b", true), 2);
  EXPECT_EQ(router_.RouteRequest(nullptr, "QD|get&c", false), 0);  // not bound: no id used
  router_.CloseRequest(1);
  router_.CloseRequest(2);
  EXPECT_EQ(router_.RouteRequest(browser_a, "TW|get&d", false), 3);
  EXPECT_EQ(router_.RouteRequest(browser_b, "VS|get&e", false), 4);
  EXPECT_THAT(fakes[1].calls, ElementsAre("send", "close 50", "send"));
}

TEST_F(RequestRouterTest, RefusedRequestKeepsItsIdAndStaysPendingAndPolled) {
  AddServer(0, "TW_Server.DLL", "TW");  // hands out no ids: every request refused with 0
  router_.BindRequestServers();
  EXPECT_EQ(router_.RouteRequest(nullptr, "TW|get&x", false), 1);
  ASSERT_EQ(router_.pending().size(), 1u);
  EXPECT_EQ(router_.pending()[0].serverId, 0u);
  EXPECT_EQ(router_.pending()[0].flags, kAnswerPass);
  for (int frame = 0; frame < 3; ++frame) router_.ProcessAnswers();
  EXPECT_THAT(fakes[0].calls, ElementsAre("send", "get 0", "get 0", "get 0"));
  EXPECT_EQ(router_.pending().size(), 1u);
}

// Requests that are never answered (refused, lost with the server's own expiry, or answered but
// never collected) leave the router and their server once their lifetime is over, so the
// frame's polling does not grow with the session's age; until then they are polled as before.
TEST_F(RequestRouterTest, RequestsPastTheirLifetimeAreClosedAtTheServerAndDropped) {
  platform::clock::FakeTicks ticks(5000);
  AddServer(0, "TW_Server.DLL", "TW", {0, 21, 22, 23});
  router_.BindRequestServers();
  router_.RouteRequest(nullptr, "TW|get&refused", false);
  router_.RouteRequest(nullptr, "TW|get&unanswered", false);
  router_.SendText(nullptr, "TW|get&uncollected", false, 0);
  fakes[0].answers[22] = Binary("x");
  ticks.Advance(kPendingLifetimeMs - 1000);
  router_.RouteRequest(nullptr, "TW|get&young", false);
  ticks.Advance(1000);
  fakes[0].calls.clear();
  router_.ProcessServers();
  router_.ProcessAnswers();
  EXPECT_EQ(router_.pending().size(), 4u);  // at the lifetime, not past it
  EXPECT_THAT(fakes[0].calls, ElementsAre("process", "get 0", "get 21", "get 23"));

  ticks.Advance(1);
  fakes[0].calls.clear();
  router_.ProcessServers();
  router_.ProcessAnswers();
  EXPECT_THAT(fakes[0].calls, ElementsAre("process", "close 0", "close 21", "close 22", "get 23"));
  ASSERT_EQ(router_.pending().size(), 1u);
  EXPECT_EQ(router_.pending()[0].routerId, 4);
  EXPECT_TRUE(fakes[0].answers.empty());  // the uncollected answer was released
  CommandList out;
  EXPECT_EQ(router_.GetResult(2, &out), 1u);
}

TEST_F(RequestRouterTest, PendingTableGrowsPastSixtyFourWithoutLosingAny) {
  std::vector<unsigned long> ids;
  for (unsigned long id = 1000; id < 1200; ++id) ids.push_back(id);
  AddServer(0, "TW_Server.DLL", "TW", ids);
  router_.BindRequestServers();
  for (int i = 1; i <= 200; ++i) ASSERT_EQ(router_.RouteRequest(nullptr, "TW|get&x", false), i);
  ASSERT_EQ(router_.pending().size(), 200u);
  for (int i = 0; i < 200; ++i) {
    EXPECT_EQ(router_.pending()[i].routerId, i + 1);
    EXPECT_EQ(router_.pending()[i].serverId, 1000u + i);
  }
}

// Past the requests the servers may hold at once, requests get their ids and wait their turn:
// they go out, first come first served, at the next ProcessServers after answers make room,
// each in a host-heap buffer of its own; one closed while waiting never reaches its server.
TEST_F(RequestRouterTest, RequestsPastTheServersLimitWaitTheirTurnInOrder) {
  std::vector<unsigned long> ids;
  for (unsigned long id = 1; id <= kMaxRequestsAtServers + 10; ++id) ids.push_back(id);
  AddServer(0, "TW_Server.DLL", "TW", ids);
  router_.BindRequestServers();
  for (std::size_t i = 0; i < kMaxRequestsAtServers; ++i)
    router_.RouteRequest(nullptr, "TW|get&x", false);
  const int a = router_.RouteRequest(nullptr, "TW|get&a", false);
  const int b = router_.RouteRequest(nullptr, "TW|get&b", false);
  const int c = router_.RouteRequest(nullptr, "TW|get&c", false);
  EXPECT_EQ(a, static_cast<int>(kMaxRequestsAtServers) + 1);
  EXPECT_EQ(c, a + 2);
  EXPECT_EQ(fakes[0].requests.size(), kMaxRequestsAtServers);
  EXPECT_EQ(router_.pending().size(), kMaxRequestsAtServers);
  EXPECT_EQ(router_.waiting(), 3u);
  CommandList out;
  EXPECT_EQ(router_.GetResult(a, &out), 0u);  // not at its server yet

  router_.CloseRequest(b);  // never goes out
  router_.CloseRequest(1);
  // Room for one, but `a` and `c` came first: `d` waits behind them.
  const int d = router_.RouteRequest(nullptr, "TW|get&d", false);
  EXPECT_EQ(router_.waiting(), 3u);
  router_.CloseRequest(2);
  router_.CloseRequest(3);
  fakes[0].calls.clear();
  fakes[0].blocks_during_send = -1;
  long before = host_heap::LiveBlocks();
  router_.ProcessServers();
  EXPECT_EQ(fakes[0].blocks_during_send, before + 1);
  EXPECT_EQ(host_heap::LiveBlocks(), before);
  EXPECT_THAT(fakes[0].calls, ElementsAre("send", "send", "send", "process"));
  ASSERT_EQ(fakes[0].requests.size(), kMaxRequestsAtServers + 3);
  EXPECT_EQ(fakes[0].requests[kMaxRequestsAtServers], Binary("get&a"));
  EXPECT_EQ(fakes[0].requests[kMaxRequestsAtServers + 1], Binary("get&c"));
  EXPECT_EQ(fakes[0].requests[kMaxRequestsAtServers + 2], Binary("get&d"));
  EXPECT_EQ(router_.waiting(), 0u);
  std::vector<PendingRequest> pending = router_.pending();
  ASSERT_EQ(pending.size(), kMaxRequestsAtServers);
  EXPECT_EQ(pending.back().routerId, d);
  EXPECT_EQ(pending.back().serverId, kMaxRequestsAtServers + 3);
  EXPECT_EQ(pending[pending.size() - 3].routerId, a);

  // Waiting requests leave with the servers.
  for (int i = 0; i < 5; ++i) router_.RouteRequest(nullptr, "TW|get&e", false);
  router_.UnloadServers();
  EXPECT_EQ(router_.waiting(), 0u);
}

// With more pending than one pass polls, each pass polls its budget, going on where the last
// one stopped: a frame's polling stays bounded, and every request is still polled every few
// frames, so a late answer is handled within a round.
TEST_F(RequestRouterTest, APassPollsABudgetInTurnSoEveryRequestIsReached) {
  const std::size_t count = 2 * kPollsPerPass + 10;
  std::vector<unsigned long> ids;
  for (unsigned long id = 1; id <= count; ++id) ids.push_back(id);
  AddServer(0, "TW_Server.DLL", "TW", ids);
  router_.BindRequestServers();
  for (std::size_t i = 0; i < count; ++i) router_.RouteRequest(nullptr, "TW|get&x", false);
  fakes[0].answers[count] = Binary("last");
  fakes[0].answers[1] = Binary("first");
  std::vector<std::string> handled;
  router_.SetAnswerHook([&](CommandList& answer, const PendingRequest&) {
    handled.push_back(Text(answer));
    // A request routed by the hook waits for the next pass, wherever the pass is.
    router_.RouteRequest(nullptr, "TW|get&y", false);
  });
  std::map<std::string, int> polled;  // "get N" -> times
  for (int pass = 0; pass < 3; ++pass) {
    fakes[0].calls.clear();
    router_.ProcessAnswers();
    std::size_t polls = 0;
    for (const std::string& call : fakes[0].calls)
      if (call.rfind("get ", 0) == 0) ++polls, ++polled[call];
    EXPECT_EQ(polls, kPollsPerPass) << "pass " << pass;
  }
  EXPECT_THAT(handled, ElementsAre("|first", "|last"));
  // Three passes of the budget reach every request of the first round at least once.
  for (unsigned long id = 2; id < count; ++id)
    EXPECT_GE(polled["get " + std::to_string(id)], 1) << id;
  EXPECT_EQ(router_.pending().size(), count);  // two answered, two routed by the hook
}

// Closing requests one by one finds each by its id, wherever it is, and leaves the rest in
// order.
TEST_F(RequestRouterTest, ClosingInAnyOrderLeavesTheRestInOrder) {
  std::vector<unsigned long> ids;
  for (unsigned long id = 100; id < 140; ++id) ids.push_back(id);
  AddServer(0, "TW_Server.DLL", "TW", ids);
  router_.BindRequestServers();
  for (int i = 0; i < 40; ++i) router_.RouteRequest(nullptr, "TW|get&x", false);
  for (int id = 40; id >= 1; id -= 3) router_.CloseRequest(id);
  std::vector<PendingRequest> pending = router_.pending();
  ASSERT_EQ(pending.size(), 26u);
  for (std::size_t i = 1; i < pending.size(); ++i)
    EXPECT_LT(pending[i - 1].routerId, pending[i].routerId);
  for (const PendingRequest& request : pending) {
    EXPECT_NE(request.routerId % 3, 1);
    EXPECT_EQ(request.serverId, 99u + static_cast<unsigned long>(request.routerId));
  }
}

TEST_F(RequestRouterTest, ServerGetsTheExactBinaryAndTheBufferIsFreedRightAfter) {
  AddServer(0, "TW_Server.DLL", "TW", {7});
  router_.BindRequestServers();
  CommandList list;
  list.ParseText("TW|open&page.zep&25");
  long before = host_heap::LiveBlocks();
  EXPECT_EQ(router_.Send(nullptr, &list, true, kAnswerPass), 1);
  EXPECT_EQ(fakes[0].blocks_during_send, before + 1);  // the request buffer, nothing else
  EXPECT_EQ(host_heap::LiveBlocks(), before);
  EXPECT_THAT(fakes[0].requests, ElementsAre(Binary("open&page.zep&25")));
}

TEST_F(RequestRouterTest, HookEmptiedCommandsAreDroppedAndAnEmptyListIsStillSent) {
  AddServer(0, "TW_Server.DLL", "TW", {7, 8});
  router_.BindRequestServers();
  router_.SetOutgoingHook([](Browser* browser, CommandList& list, bool newPage) {
    EXPECT_EQ(browser, reinterpret_cast<Browser*>(0x30));
    EXPECT_TRUE(newPage);
    for (int i = 0; i < list.count; ++i) {
      if (std::strncmp(list.commands[i].name, "LW_", 3) == 0) {
        list.commands[i].name[0] = '\0';
      } else {
        list.AddArgumentTo(i, "25", 3);
        list.AddArgumentTo(i, "key", 4);
      }
    }
  });
  auto* browser = reinterpret_cast<Browser*>(0x30);
  EXPECT_EQ(router_.RouteRequest(browser, "TW|LW_new|open&a.zep|LW_key&k", true), 1);
  EXPECT_EQ(router_.RouteRequest(browser, "TW|LW_new", true), 2);
  ASSERT_EQ(fakes[0].requests.size(), 2u);
  EXPECT_EQ(fakes[0].requests[0], Binary("open&a.zep&25\\00&key\\00"));
  EXPECT_EQ(fakes[0].requests[1], std::string("\0\0", 2));
}

// ---- Answers --------------------------------------------------------------------------------

TEST_F(RequestRouterTest, ReadyAnswersAreHandledInPendingOrderAndClosed) {
  AddServer(0, "TW_Server.DLL", "TW", {11, 12, 13, 14});
  router_.BindRequestServers();
  for (const char* text : {"TW|get&a", "TW|get&b", "TW|get&c"})
    router_.RouteRequest(nullptr, text, false);
  fakes[0].answers[11] = Binary("LW_show&A&25");
  fakes[0].answers[13] = Binary("LW_show&C&25");
  std::vector<std::string> handled;
  router_.SetAnswerHook([&](CommandList& answer, const PendingRequest& request) {
    handled.push_back(std::to_string(request.routerId) + ":" + Text(answer));
    // A request routed while the pass runs waits for the next pass.
    if (request.routerId == 1) router_.RouteRequest(nullptr, "TW|get&d", false);
  });
  fakes[0].answers[14] = Binary("LW_show&D&25");
  fakes[0].calls.clear();
  router_.ProcessAnswers();
  EXPECT_THAT(handled, ElementsAre("1:|LW_show&A&25", "3:|LW_show&C&25"));
  EXPECT_THAT(fakes[0].calls,
              ElementsAre("get 11", "send", "close 11", "get 12", "get 13", "close 13"));
  ASSERT_EQ(router_.pending().size(), 2u);
  EXPECT_EQ(router_.pending()[0].routerId, 2);
  EXPECT_EQ(router_.pending()[1].routerId, 4);
  router_.ProcessAnswers();
  EXPECT_THAT(handled, ElementsAre("1:|LW_show&A&25", "3:|LW_show&C&25", "4:|LW_show&D&25"));
}

TEST_F(RequestRouterTest, RequestsWithoutTheAnswerFlagAreNotPolled) {
  AddServer(0, "TW_Server.DLL", "TW", {11});
  router_.BindRequestServers();
  EXPECT_EQ(router_.SendText(nullptr, "TW|get&a", false, 0), 1);
  fakes[0].answers[11] = Binary("x");
  router_.ProcessAnswers();
  EXPECT_THAT(fakes[0].calls, ElementsAre("send"));
  CommandList out;
  EXPECT_EQ(router_.GetResult(1, &out), REQUEST_READY);  // GetResult polls it all the same
  EXPECT_EQ(Text(out), "|x");
  EXPECT_EQ(router_.pending().size(), 1u);  // and does not close it
}

TEST_F(RequestRouterTest, GetResultClearsOutAndReportsTheServersValue) {
  AddServer(0, "TW_Server.DLL", "TW", {11});
  router_.BindRequestServers();
  int id = router_.RouteRequest(nullptr, "TW|get&a", false);
  CommandList out;
  out.ParseText("QD|stale");
  EXPECT_EQ(router_.GetResult(id, &out), 129u);
  EXPECT_EQ(out.count, 0);
  EXPECT_STREQ(out.server, "");
  EXPECT_EQ(router_.GetResult(99, &out), 1u);
}

TEST_F(RequestRouterTest, CloseRequestPassesTheServerIdAndShiftsTheRest) {
  AddServer(0, "TW_Server.DLL", "TW", {11, 12, 13});
  router_.BindRequestServers();
  for (int i = 0; i < 3; ++i) router_.RouteRequest(nullptr, "TW|get&a", false);
  router_.CloseRequest(2);
  router_.CloseRequest(42);  // unknown: nothing
  EXPECT_THAT(fakes[0].calls, ElementsAre("send", "send", "send", "close 12"));
  ASSERT_EQ(router_.pending().size(), 2u);
  EXPECT_EQ(router_.pending()[0].routerId, 1);
  EXPECT_EQ(router_.pending()[1].routerId, 3);
}

TEST_F(RequestRouterTest, UnloadFreesEveryLibraryWithoutCloseAllAndDropsPending) {
  AddServer(0, "VandServer.DLL", "VS", {1});
  AddServer(1, "TW_Server.DLL", "TW", {2});
  router_.BindRequestServers();
  router_.RouteRequest(nullptr, "TW|get&a", false);
  router_.UnloadServers();
  EXPECT_THAT(loader_.frees, ElementsAre(0, 1));
  EXPECT_THAT(router_.servers(), IsEmpty());
  EXPECT_THAT(router_.pending(), IsEmpty());
  EXPECT_THAT(fakes[1].calls, ElementsAre("send"));
  EXPECT_EQ(router_.RouteRequest(nullptr, "TW|get&a", false), 0);
}

// ---- Real libraries -------------------------------------------------------------------------

TEST(RequestRouterLibraries, BindsRealLibrariesByFileNameFromTheHostFolder) {
  platform::testing::TempDir host;
  std::filesystem::path built = platform::process::OwnFolder();
  std::filesystem::copy_file(built / "Router_Test_VS.DLL", host / "VandServer.DLL");
  std::filesystem::copy_file(built / "Router_Test_TW.DLL", host / "TW_Server.DLL");
  platform::dynlib::SystemLoader loader(host.path());
  DebugLog log;
  RequestRouter router(loader, log);
  router.BindRequestServers();
  ASSERT_EQ(router.servers().size(), 2u);
  for (const ServerEntry& server : router.servers()) {
    EXPECT_NE(server.SendRequest, nullptr);
    EXPECT_NE(server.GetRequestResult, nullptr);
    EXPECT_NE(server.Process, nullptr);
    EXPECT_NE(server.CloseAll, nullptr);
    EXPECT_NE(server.CloseRequest, nullptr);
  }

  int id = router.RouteRequest(nullptr, "TW|open&page.zep", true);
  EXPECT_EQ(id, 1);
  std::vector<std::string> answers;
  router.SetAnswerHook([&](CommandList& answer, const PendingRequest&) {
    ASSERT_EQ(answer.count, 1);
    answers.emplace_back(answer.commands[0].name);
    answers.emplace_back(answer.commands[0].args[0], answer.commands[0].arglens[0]);
  });
  router.ProcessAnswers();  // not ready before the server's Process
  EXPECT_THAT(answers, IsEmpty());
  router.ProcessServers();
  router.ProcessAnswers();
  EXPECT_THAT(answers, ElementsAre("open", "page.zep"));

  // The libraries' own records, read through a second handle on the same loaded library.
  auto tw = loader.Load("TW_Server.DLL");
  auto vs = loader.Load("VandServer.DLL");
  ASSERT_TRUE(tw.ok() && vs.ok());
  auto tw_calls = reinterpret_cast<const char* (*)()>(loader.Find(*tw, "TW_Calls"));
  auto vs_calls = reinterpret_cast<const char* (*)()>(loader.Find(*vs, "VS_Calls"));
  ASSERT_TRUE(tw_calls && vs_calls);
  EXPECT_STREQ(tw_calls(), "send 101;process;ready 101;close 101;");
  EXPECT_STREQ(vs_calls(), "process;");
  loader.Free(*tw);
  loader.Free(*vs);
  router.UnloadServers();
}

}  // namespace
}  // namespace messaging
