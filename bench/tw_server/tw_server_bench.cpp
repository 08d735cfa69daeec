// Round trips through the client to the loopback service (on a thread of this process),
// against zlib alone doing the same compress and expand of the same payload in the same run.
//   BM_RequestRoundTrip/N  an N-byte request, answered by an empty list
//   BM_AnswerRoundTrip/N   a small request, answered by an N-byte file
//   BM_ZlibAlone/N         compress + uncompress of the N-byte payload
// The client's overhead beyond zlib is RoundTrip / ZlibAlone for the same N.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "messaging/command_list.h"
#include "outside/online_service/service.h"
#include "platform/testing.h"
#include "tw_server/client.h"
#include "tw_server/tw_server.h"

namespace {

// Page-like text: words from a small vocabulary, so it compresses as pages and tables do.
std::string TextOf(size_t size) {
  static const char* kWords[] = {"#text", "castle", "<%name>", "gold", "{LW_show&",
                                 "tower", "\n",     "army",    "1024", "~label~"};
  std::string text;
  std::uint32_t state = 7;
  while (text.size() < size) {
    state = state * 1103515245 + 12345;
    text += kWords[(state >> 16) % 10];
    text += ' ';
  }
  text.resize(size);
  return text;
}

std::string Encode(const char* name, const std::string& argument) {
  messaging::CommandList list;
  list.AddCommand(name);
  for (const std::string& a : {argument, std::string("01"), std::string("key")})
    list.AddArgument(a.data(), static_cast<int>(a.size()));
  std::string bytes(static_cast<size_t>(list.WriteBinary(nullptr, 0)), '\0');
  list.WriteBinary(bytes.data(), static_cast<int>(bytes.size()));
  return bytes;
}

class Loopback {
 public:
  Loopback() {
    auto started = online_service::Service::Start(0, root_.path());
    if (!started) std::abort();
    service_ = std::move(started).value();
    thread_ = std::thread([this] { service_->Run(stop_); });
    platform::testing::WriteBytes(host_ / "Internet" / "vrimc.ini",
                                  "vrimserver_addr_1 127.0.0.1\nvrimserver_port " +
                                      std::to_string(service_->port()) +
                                      "\nvrimserver_lang 1\nvrimserver_vers 1\n");
    client_ = std::make_unique<tw_server::Client>(host_.path());
  }
  ~Loopback() {
    stop_.store(true);
    thread_.join();
  }
  void AddFile(const std::string& name, const std::string& bytes) {
    platform::testing::WriteBytes(root_ / name, bytes);
  }
  // One request through the client until its answer is ready; the answer's length.
  int RoundTrip(const std::string& request) {
    unsigned long id = client_->SendRequest(request.data(), static_cast<int>(request.size()));
    char* data = nullptr;
    int length = 0;
    // Polls as a frame loop would, but without holding the processor that the service needs.
    while (client_->GetRequestResult(id, &data, &length) != tw_server::REQUEST_READY)
      std::this_thread::yield();
    client_->CloseRequest(id);
    return length;
  }

 private:
  platform::testing::TempDir root_;
  platform::testing::TempDir host_;
  std::unique_ptr<online_service::Service> service_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::unique_ptr<tw_server::Client> client_;
};

Loopback& Shared() {
  static Loopback loopback;
  return loopback;
}

void BM_RequestRoundTrip(benchmark::State& state) {
  std::string request = Encode("put", TextOf(static_cast<size_t>(state.range(0))));
  for (auto _ : state) benchmark::DoNotOptimize(Shared().RoundTrip(request));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_AnswerRoundTrip(benchmark::State& state) {
  std::string name = "file" + std::to_string(state.range(0));
  Shared().AddFile(name, TextOf(static_cast<size_t>(state.range(0))));
  std::string request = Encode("file", name);
  for (auto _ : state) benchmark::DoNotOptimize(Shared().RoundTrip(request));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_ZlibAlone(benchmark::State& state) {
  std::string payload = Encode("put", TextOf(static_cast<size_t>(state.range(0))));
  std::string compressed(compressBound(payload.size()), '\0');
  std::string expanded(payload.size(), '\0');
  for (auto _ : state) {
    uLongf packed = compressed.size();
    compress(reinterpret_cast<Bytef*>(compressed.data()), &packed,
             reinterpret_cast<const Bytef*>(payload.data()), payload.size());
    uLongf unpacked = expanded.size();
    uncompress(reinterpret_cast<Bytef*>(expanded.data()), &unpacked,
               reinterpret_cast<const Bytef*>(compressed.data()), packed);
    benchmark::DoNotOptimize(unpacked);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

// 1 KiB, 64 KiB and 1 MiB, each measured side by side. Wall time: the service's share of a
// round trip runs on its own thread.
BENCHMARK(BM_ZlibAlone)->Arg(1 << 10)->Arg(64 << 10)->Arg(1 << 20)->UseRealTime();
BENCHMARK(BM_RequestRoundTrip)->Arg(1 << 10)->Arg(64 << 10)->Arg(1 << 20)->UseRealTime();
BENCHMARK(BM_AnswerRoundTrip)->Arg(1 << 10)->Arg(64 << 10)->Arg(1 << 20)->UseRealTime();

}  // namespace
