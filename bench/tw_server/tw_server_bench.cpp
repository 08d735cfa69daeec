// A file answer's round trip through the online-service client (the code behind "TW_Server.DLL")
// to the real `online_service` program, raced in the same run against zlib alone compressing and
// expanding the same answer bytes.
//
// Each row is one answer size and payload kind; its pairs alternate (round trip, zlib; then
// zlib, round trip; ...), so drift on a shared machine touches both sides alike. A row prints
// the median of each side and their ratio (goal 1.3 from 64 KiB up):
//   ours   request sent until its answer is ready in the client (wall time), the client polled
//          as the game polls it
//   peer   zlib's one-call compress (at the level messages use) and uncompress of the answer
//          payload; messages carry the same stream, from compression tables kept between
//          messages, so small answers do not pay zlib's set-up each time as this peer does
//   ratio  ours / peer: what the network, the service and the client add
// Kinds: "text" is page-like text; "mixed" alternates text with blocks of noise, as a file
// package holding pictures does.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/race/race.h"
#include "messaging/command_list.h"
#include "platform/process.h"
#include "platform/testing.h"
#include "tw_server/client.h"
#include "tw_server/message.h"
#include "tw_server/tw_server.h"

namespace {

using Clock = std::chrono::steady_clock;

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

std::string MixedOf(size_t size) {
  std::string bytes = TextOf(size);
  std::uint32_t state = 11;
  // Every other 512-byte block becomes noise.
  for (size_t i = 0; i < bytes.size(); ++i) {
    if ((i / 512) % 2 == 0) continue;
    state = state * 1664525 + 1013904223;
    bytes[i] = static_cast<char>(state >> 24);
  }
  return bytes;
}

std::string Binary(const messaging::CommandList& list) {
  std::string bytes(static_cast<size_t>(list.WriteBinary(nullptr, 0)), '\0');
  list.WriteBinary(bytes.data(), static_cast<int>(bytes.size()));
  return bytes;
}

// What the browser sends for one cache file, and what the service answers to it.
std::string FileRequest(const std::string& name) {
  messaging::CommandList list;
  list.AddCommand("file");
  for (const std::string& a : {name, std::string("0"), std::string("01"), std::string("key")})
    list.AddArgument(a.data(), static_cast<int>(a.size()));
  return Binary(list);
}

std::string FileAnswer(const std::string& name, const std::string& bytes) {
  messaging::CommandList list;
  list.AddCommand("LW_cfile");
  for (const std::string& a : {bytes, name, std::string("01")})
    list.AddArgument(a.data(), static_cast<int>(a.size()));
  return Binary(list);
}

[[noreturn]] void Die(const std::string& why) {
  std::fprintf(stderr, "bench_tw_server: %s\n", why.c_str());
  std::exit(1);
}

// The service program on a folder of its own, and a client configured for it.
class Loopback {
 public:
  Loopback() {
    auto program = platform::process::OwnFolder() / "online_service";
    auto child = platform::process::Start(
        "/bin/sh", {"-c", "exec \"$0\" --port 0 --root \"$1\" > \"$2\"", program.string(),
                    root_.path().string(), (host_ / "port").string()});
    if (!child) Die(child.error());
    child_ = std::make_unique<platform::process::Child>(*child);
    std::string printed;
    for (auto until = Clock::now() + std::chrono::seconds(10);
         printed.find('\n') == std::string::npos; printed = ReadPrinted()) {
      if (Clock::now() > until || child_->TryWait()) Die("online_service did not start");
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    int port = std::atoi(printed.c_str() + 5);
    platform::testing::WriteBytes(host_ / "Internet" / "vrimc.ini",
                                  "vrimserver_addr_1 127.0.0.1\nvrimserver_port " +
                                      std::to_string(port) +
                                      "\nvrimserver_lang 1\nvrimserver_vers 1\n");
    client_ = std::make_unique<tw_server::Client>(host_.path());
    if (client_->InitAll() != 1) Die("the client did not start");
  }
  ~Loopback() {
    client_->CloseAll();
    ::kill(child_->pid(), SIGTERM);
    child_->Wait();
  }

  void AddFile(const std::string& name, const std::string& bytes) {
    platform::testing::WriteBytes(root_ / name, bytes);
  }

  // One request until its answer is ready, polled as the game's frame loop polls (the client's
  // pass, then the request's result), back to back: the frame's own work and sleep are left
  // out, so what remains is the system's. The poller never waits on the socket; it keeps its
  // processor, as a game busy with its frame does. The answer's bytes are checked against
  // `expected`.
  double RoundTripUs(const std::string& request, const std::string& expected) {
    auto start = Clock::now();
    unsigned long id = client_->SendRequest(request.data(), static_cast<int>(request.size()));
    char* data = nullptr;
    int length = 0;
    auto until = start + std::chrono::seconds(30);
    for (;;) {
      client_->Process();
      if (client_->GetRequestResult(id, &data, &length) == tw_server::REQUEST_READY) break;
      if (Clock::now() > until) Die("no answer within 30 s");
    }
    double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    if (std::string_view(data, static_cast<size_t>(length)) != expected) Die("wrong answer");
    client_->CloseRequest(id);
    return us;
  }

 private:
  std::string ReadPrinted() {
    std::string text = platform::testing::ReadBytes(host_ / "port");
    return text == "<missing>" ? std::string() : text;
  }

  platform::testing::TempDir root_;
  platform::testing::TempDir host_;
  std::unique_ptr<platform::process::Child> child_;
  std::unique_ptr<tw_server::Client> client_;
};

Loopback& Shared() {
  static Loopback loopback;
  return loopback;
}

// zlib alone on the answer payload, into buffers made once.
class ZlibAlone {
 public:
  explicit ZlibAlone(const std::string& payload)
      : payload_(payload), packed_(compressBound(payload.size())), unpacked_(payload.size()) {}
  double Us() {
    auto start = Clock::now();
    uLongf packed = packed_.size();
    compress2(packed_.data(), &packed, reinterpret_cast<const Bytef*>(payload_.data()),
              payload_.size(), tw_server::kCompressionLevel);
    uLongf unpacked = unpacked_.size();
    int status = uncompress(unpacked_.data(), &unpacked, packed_.data(), packed);
    double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    if (status != Z_OK || unpacked != payload_.size()) Die("zlib failed");
    return us;
  }

 private:
  const std::string& payload_;
  std::vector<Bytef> packed_;
  std::vector<Bytef> unpacked_;
};

void BM_FileAnswer(benchmark::State& state, bool mixed) {
  size_t size = static_cast<size_t>(state.range(0));
  std::string name = (mixed ? "mixed" : "text") + std::to_string(size);
  std::string bytes = mixed ? MixedOf(size) : TextOf(size);
  Loopback& loopback = Shared();
  loopback.AddFile(name, bytes);
  std::string request = FileRequest(name);
  std::string answer = FileAnswer(name, bytes);
  ZlibAlone zlib(answer);
  // Enough pairs for a steady median, within a few seconds per row.
  int pairs =
      static_cast<int>(std::clamp<size_t>((64u << 20) / std::max<size_t>(size, 1), 15, 400));
  for (auto _ : state) {
    bench::RaceResult result =
        bench::Race(pairs, {[&] { return loopback.RoundTripUs(request, answer) / 1e6; }},
                    {[&] { return zlib.Us() / 1e6; }});
    // Below 64 KiB the answer is too small for zlib to be the yardstick: shown, no goal.
    bench::Report(state,
                  "round trip of a " + std::string(mixed ? "mixed" : "text") + " answer of " +
                      std::to_string(size >> 10) + " KiB, polled, vs zlib alone",
                  result, size >= (64u << 10) ? 1.3 : bench::kNoGoal, 1e3, "ms");
  }
}

void Rows(benchmark::internal::Benchmark* b) {
  for (long size : {1L << 10, 64L << 10, 256L << 10, 1L << 20, 4L << 20}) b->Arg(size);
  b->Iterations(1)->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(BM_FileAnswer, text, false)->Apply(Rows);
BENCHMARK_CAPTURE(BM_FileAnswer, mixed, true)->Apply(Rows);

}  // namespace
