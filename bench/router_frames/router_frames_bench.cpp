// The browser's frame cost for the online-service client while the service is down, against
// the same frame while the service is up, with 0, 10 and 160 requests waiting in both.
//
// A frame is what the browser does for its request servers each frame: RequestRouter's
// ProcessServers and ProcessAnswers, which poll every pending request. "Down": nothing listens
// on the configured port, so the requests stay queued. "Up": a loopback service on a thread of
// this process takes every byte and answers nothing, so the requests stay sent and pending.
// Frames of the two alternate, pair by pair, so that both see the same machine; each queue
// length is a row (down over up). Goal: a ratio under 2 at 160.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/race/race.h"
#include "messaging/request_router.h"
#include "platform/dynlib.h"
#include "platform/net.h"
#include "platform/testing.h"
#include "tw_server/client.h"

namespace {

// The router binds entry points by name from a library; here the "library" is one in-process
// client per slot, reached through plain functions as the router expects.
tw_server::Client* clients[2];

template <int N>
unsigned long Send(char* data, int length) {
  return clients[N]->SendRequest(data, length);
}
template <int N>
unsigned long Get(unsigned long id, char** data, int* length) {
  return clients[N]->GetRequestResult(id, data, length);
}
template <int N>
void Process() {
  clients[N]->Process();
}
template <int N>
void CloseOne(unsigned long id) {
  clients[N]->CloseRequest(id);
}
template <int N>
void CloseAll() {
  clients[N]->CloseAll();
}

template <int N>
class ClientLoader final : public platform::dynlib::Loader {
 public:
  platform::Result<platform::dynlib::Module> Load(std::string_view) override {
    return reinterpret_cast<platform::dynlib::Module>(this);
  }
  void* Find(platform::dynlib::Module, std::string_view name) override {
    std::string plain = platform::dynlib::ExportedName(name);
    if (plain == "TW_SendRequest") return reinterpret_cast<void*>(&Send<N>);
    if (plain == "TW_GetRequestResult") return reinterpret_cast<void*>(&Get<N>);
    if (plain == "TW_Process") return reinterpret_cast<void*>(&Process<N>);
    if (plain == "TW_CloseRequest") return reinterpret_cast<void*>(&CloseOne<N>);
    if (plain == "TW_CloseAll") return reinterpret_cast<void*>(&CloseAll<N>);
    return nullptr;
  }
  void Free(platform::dynlib::Module) override {}
};

// Takes every connection and every byte, answers nothing.
class SilentService {
 public:
  SilentService() {
    auto listener = platform::net::TcpListener::ListenLoopback(0);
    if (!listener) std::abort();
    listener_ = std::move(*listener);
    thread_ = std::thread([this] {
      std::vector<platform::net::TcpSocket> peers;
      char sink[65536];
      while (!stop_) {
        if (listener_.WaitAcceptable(1))
          if (auto peer = listener_.Accept()) peers.push_back(std::move(*peer));
        for (auto& peer : peers)
          while (peer.WaitReadable(0) &&
                 peer.Receive(sink, sizeof sink).status == platform::net::ReceiveStatus::Data) {
          }
      }
    });
  }
  ~SilentService() {
    stop_ = true;
    thread_.join();
  }
  std::uint16_t port() const { return listener_.port(); }

 private:
  platform::net::TcpListener listener_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

std::uint16_t ClosedPort() {
  auto listener = platform::net::TcpListener::ListenLoopback(0);
  if (!listener) std::abort();
  return listener->port();
}

// One router with one client, `queued` requests pending.
template <int N>
class Setup {
 public:
  Setup(std::uint16_t port, int queued) {
    platform::testing::WriteBytes(folder_ / "Internet" / "vrimc.ini",
                                  "vrimserver_addr_1 127.0.0.1\nvrimserver_port " +
                                      std::to_string(port) +
                                      "\nvrimserver_lang 1\nvrimserver_vers 1\n");
    client_ = std::make_unique<tw_server::Client>(folder_.path());
    clients[N] = client_.get();
    router_.BindServer("TW", "TW_Server.DLL");
    for (int i = 0; i < queued; ++i)
      router_.RouteRequest(nullptr, "TW|open&page.zep&25&key", false);
    for (int i = 0; i < 50; ++i) Frame();  // settle: connection made or given up
  }
  void Frame() {
    router_.ProcessServers();
    router_.ProcessAnswers();
  }
  size_t pending() const { return router_.pending().size(); }

 private:
  platform::testing::TempDir folder_;
  std::unique_ptr<tw_server::Client> client_;
  ClientLoader<N> loader_;
  messaging::DebugLog log_;  // off
  messaging::RequestRouter router_{loader_, log_};
};

template <class S>
double SecondsPerFrame(S& setup, int frames) {
  return bench::Seconds([&] {
           for (int i = 0; i < frames; ++i) setup.Frame();
         }) /
         frames;
}

// One row per queue length; only the longest queue has a goal, as a frame with nothing queued
// is a few calls either way and its ratio says little.
void BM_RouterFramesDownVsUp(benchmark::State& state) {
  constexpr int kPairs = 21;
  constexpr int kFramesPerRun = 200;
  const int queued = static_cast<int>(state.range(0));
  SilentService service;
  Setup<0> down(ClosedPort(), queued);
  Setup<1> up(service.port(), queued);
  if (down.pending() != static_cast<size_t>(queued) ||
      up.pending() != static_cast<size_t>(queued)) {
    state.SkipWithError("the requests are not all pending");
    return;
  }
  for (auto _ : state) {
    const bench::RaceResult result =
        bench::Race(kPairs, {[&] { return SecondsPerFrame(down, kFramesPerRun); }},
                    {[&] { return SecondsPerFrame(up, kFramesPerRun); }});
    bench::Report(state, "queued " + std::to_string(queued) + ": down vs up", result,
                  queued == 160 ? 2 : bench::kNoGoal, 1e6, "us/frame");
  }
}
BENCHMARK(BM_RouterFramesDownVsUp)
    ->Arg(0)
    ->Arg(10)
    ->Arg(160)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
