// One frame of the online-service client as the host makes it (Process, then a poll of every
// request it waits for) with 4,000 requests pending, raced per request against the same frame
// with 400 pending, in alternating pairs of the same run. Each poll once ran a whole pass that
// walked every request; a frame is linear in its polls when the ratio stays near 1.
//   one frame's polls per request, 4,000 vs 400 pending   goal <= 1.5
// The requests are sent to a loopback peer that takes them and answers nothing, so they stay
// pending for the whole run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/race/race.h"
#include "platform/net.h"
#include "platform/testing.h"
#include "tw_server/client.h"
#include "tw_server/tw_server.h"

namespace {

constexpr int kPairs = 41;
constexpr int kSmall = 400;
constexpr int kLarge = 4000;

[[noreturn]] void Die(const char* why) {
  std::fprintf(stderr, "bench_tw_client_polls: %s\n", why);
  std::exit(1);
}

// A client with `pending` requests sent to a peer of its own that never answers.
class PendingClient {
 public:
  explicit PendingClient(int pending) {
    auto listener = platform::net::TcpListener::ListenLoopback(0);
    if (!listener) Die("no loopback listener");
    listener_ = std::move(*listener);
    platform::testing::WriteBytes(folder_ / "Internet" / "vrimc.ini",
                                  "vrimserver_addr_1 127.0.0.1\nvrimserver_port " +
                                      std::to_string(listener_.port()) +
                                      "\nvrimserver_lang 1\nvrimserver_vers 1\n");
    client_ = std::make_unique<tw_server::Client>(folder_.path());
    for (int i = 0; i < pending; ++i) ids_.push_back(client_->SendRequest("TW|open&page", 12));
    if (!listener_.WaitAcceptable(5000)) Die("the client did not connect");
    auto peer = listener_.Accept();
    if (!peer) Die("no connection");
    peer_ = std::move(*peer);
    for (int i = 0; i < 1000 && Status(ids_.back()) != tw_server::REQUEST_SENT; ++i) {
      Drain();
      client_->Process();
    }
    if (Status(ids_.back()) != tw_server::REQUEST_SENT) Die("the requests did not go out");
  }

  // The host's frame for this client.
  double Frame() {
    Drain();
    return bench::Seconds([&] {
      client_->Process();
      char* data = nullptr;
      int length = 0;
      for (unsigned long id : ids_)
        if (client_->GetRequestResult(id, &data, &length) != tw_server::REQUEST_SENT)
          Die("a request is no longer pending");
    });
  }

 private:
  unsigned long Status(unsigned long id) {
    char* data = nullptr;
    int length = 0;
    return client_->GetRequestResult(id, &data, &length);
  }

  // The peer takes what the client sent, outside the measured frame.
  void Drain() {
    char sink[65536];
    while (peer_.WaitReadable(0) &&
           peer_.Receive(sink, sizeof sink).status == platform::net::ReceiveStatus::Data) {
    }
  }

  platform::testing::TempDir folder_;
  platform::net::TcpListener listener_;
  platform::net::TcpSocket peer_;
  std::unique_ptr<tw_server::Client> client_;
  std::vector<unsigned long> ids_;
};

void BM_FramePollsPerRequest(benchmark::State& state) {
  PendingClient large(kLarge);
  PendingClient small(kSmall);
  for (auto _ : state) {
    const bench::RaceResult result = bench::Race(kPairs, {[&] { return large.Frame(); }, kLarge},
                                                 {[&] { return small.Frame(); }, kSmall});
    bench::Report(state, "one frame's polls per request, 4,000 vs 400 pending", result, 1.5, 1e9,
                  "ns/request");
  }
}
BENCHMARK(BM_FramePollsPerRequest)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
