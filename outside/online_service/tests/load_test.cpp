// The service program under load from well-behaved clients mixed with clients that misbehave:
// some never read their answers, some send byte by byte, some hold idle connections past the
// service's handle limit, some declare oversized requests. Every well-behaved answer must come
// back whole (bounded waits only, no timing asserts) and the service's memory stay bounded.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "messaging/command_list.h"
#include "platform/net.h"
#include "platform/process.h"
#include "platform/testing.h"
#include "tw_server/client.h"
#include "tw_server/message.h"
#include "tw_server/tests/peer.h"
#include "tw_server/tw_server.h"

namespace online_service {
namespace {

using Clock = std::chrono::steady_clock;
using platform::net::TcpSocket;
using tw_server::testing::kWaitMs;

constexpr int kHandleLimit = 128;
constexpr int kWellBehaved = 200;
constexpr int kIdleHolders = 150;  // more than the service has handles
constexpr int kNeverReaders = 4;
constexpr int kByteSenders = 4;
constexpr int kOversized = 4;
constexpr auto kHangGuard = std::chrono::seconds(60);  // normal is well under a second
// Far below what the misbehaving clients could make the service hold without its limits
// (each never-reader asks for 40 answers of 4 MiB).
constexpr long kMemoryBoundKiB = 300 << 10;

std::string Encode(const std::string& name, std::vector<std::string> arguments) {
  messaging::CommandList list;
  list.AddCommand(name.c_str());
  for (const std::string& a : arguments) list.AddArgument(a.data(), static_cast<int>(a.size()));
  std::string bytes(static_cast<size_t>(list.WriteBinary(nullptr, 0)), '\0');
  list.WriteBinary(bytes.data(), static_cast<int>(bytes.size()));
  return bytes;
}

std::string OpenRequest(const std::string& page) {
  return Encode("open", {page, "01", "key"});
}

std::string Framed(const std::string& payload, std::uint16_t id = 1) {
  tw_server::MessageHeader header;
  header.id = id;
  auto message = tw_server::BuildMessage(header, payload);
  return message.ok() ? std::string(message->begin(), message->end()) : std::string();
}

std::string PageText(int i) {
  std::string text = "#text(\"page " + std::to_string(i) + "\")\n";
  while (text.size() < 3000) text += "#line(" + std::to_string(i) + ")\n";
  return text;
}

std::string Noise(size_t size) {
  std::string bytes(size, '\0');
  std::uint32_t state = 5;
  for (char& c : bytes) {
    state = state * 1664525 + 1013904223;
    c = static_cast<char>(state >> 24);
  }
  return bytes;
}

// The answer's first argument (the page's bytes for an open), or "<none>".
std::string FirstArgument(const char* data, int length) {
  messaging::CommandList list;
  list.ReadBinary(data, length);
  if (list.count < 1 || list.commands[0].argc < 1) return "<none>";
  return std::string(list.commands[0].args[0], static_cast<size_t>(list.commands[0].arglens[0]));
}

long StatusKiB(pid_t pid, const std::string& field) {
  std::string status = platform::testing::ReadBytes("/proc/" + std::to_string(pid) + "/status");
  size_t at = status.find(field + ":");
  return at == std::string::npos ? -1 : std::stol(status.substr(at + field.size() + 1));
}

// Processor time the process has used, in clock ticks.
long CpuTicks(pid_t pid) {
  std::string stat = platform::testing::ReadBytes("/proc/" + std::to_string(pid) + "/stat");
  std::string rest = stat.substr(stat.rfind(')') + 2);
  std::vector<std::string> fields;
  for (size_t start = 0, end; start < rest.size(); start = end + 1) {
    end = rest.find(' ', start);
    if (end == std::string::npos) end = rest.size();
    fields.push_back(rest.substr(start, end - start));
  }
  // utime and stime are the 14th and 15th fields of the whole line.
  return fields.size() > 12 ? std::stol(fields[11]) + std::stol(fields[12]) : -1;
}

class LoadedService : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < kWellBehaved; ++i)
      platform::testing::WriteBytes(root_ / ("p" + std::to_string(i) + ".zep"), PageText(i));
    // Large enough to go through the service's pool.
    platform::testing::WriteBytes(root_ / "mid.zep", PageText(7) + std::string(300000, 'm'));
    platform::testing::WriteBytes(root_ / "big.bin", Noise(4 << 20));
    auto program = platform::process::OwnFolder() / "online_service";
    // Under AddressSanitizer freed memory is held back for a while; a small hold keeps the
    // peak about the service's own memory.
    auto child = platform::process::Start(
        "/bin/sh", {"-c",
                    "ulimit -n " + std::to_string(kHandleLimit) +
                        " && export ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}"
                        "quarantine_size_mb=8\" && exec \"$0\" --port 0 --root \"$1\" > \"$2\"",
                    program.string(), root_.path().string(), (out_ / "stdout").string()});
    ASSERT_TRUE(child.ok()) << child.error();
    child_ = std::make_unique<platform::process::Child>(*child);
    std::string printed;
    for (auto until = Clock::now() + std::chrono::milliseconds(kWaitMs);
         printed.find('\n') == std::string::npos && Clock::now() < until;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      printed = platform::testing::ReadBytes(out_ / "stdout");
    }
    ASSERT_EQ(printed.rfind("port ", 0), 0u) << printed;
    port_ = static_cast<std::uint16_t>(std::stoi(printed.substr(5)));
    platform::testing::WriteBytes(host_ / "Internet" / "vrimc.ini",
                                  "vrimserver_addr_1 127.0.0.1\nvrimserver_port " +
                                      std::to_string(port_) +
                                      "\nvrimserver_lang 1\nvrimserver_vers 1\n");
  }
  void TearDown() override {
    stop_.store(true);
    for (std::thread& thread : threads_) thread.join();
    if (child_) {
      ::kill(child_->pid(), SIGTERM);
      EXPECT_EQ(child_->Wait(), 0);
    }
  }

  TcpSocket Connect() {
    auto socket = TcpSocket::Connect({127, 0, 0, 1}, port_, kWaitMs);
    EXPECT_TRUE(socket.ok()) << socket.error();
    return socket.ok() ? std::move(*socket) : TcpSocket();
  }

  // Sends what the socket takes, never waiting long, until everything is out or the test ends.
  void Trickle(TcpSocket& socket, const std::string& bytes, size_t step, int pause_ms) {
    for (size_t done = 0; done < bytes.size() && !stop_.load();) {
      auto sent = socket.SendSome(bytes.data() + done, std::min(step, bytes.size() - done));
      if (!sent.ok()) return;
      done += *sent;
      std::this_thread::sleep_for(std::chrono::milliseconds(*sent ? pause_ms : 5));
    }
  }

  platform::testing::TempDir root_;
  platform::testing::TempDir host_;
  platform::testing::TempDir out_;
  std::unique_ptr<platform::process::Child> child_;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

TEST_F(LoadedService, AnswersWellBehavedClientsWhateverTheOthersDo) {
  pid_t pid = child_->pid();
  // Idle connections past the handle limit: the service must neither spin nor stop serving.
  std::vector<TcpSocket> idle;
  for (int i = 0; i < kIdleHolders; ++i) idle.push_back(Connect());
  long ticks_before = CpuTicks(pid);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  // Spinning in the accept loop would use the whole second (100 ticks).
  EXPECT_LT(CpuTicks(pid) - ticks_before, 50) << "the service spins while out of handles";

  std::string big_request = Framed(Encode("file", {"big.bin", "0", "01", "key"}));
  std::atomic<int> dropped{0};
  for (int i = 0; i < kNeverReaders; ++i) {
    threads_.emplace_back([this, big_request, &dropped] {
      TcpSocket socket = Connect();
      std::string many;
      for (int k = 0; k < 40; ++k) many += big_request;
      Trickle(socket, many, many.size(), 1);
      // Once the service has dropped the connection, a send fails.
      char byte = 0;
      for (auto until = Clock::now() + kHangGuard; Clock::now() < until && !stop_.load();) {
        if (!socket.SendSome(&byte, 1).ok()) {
          ++dropped;
          return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    });
  }
  std::atomic<int> byte_answers{0};
  for (int i = 0; i < kByteSenders; ++i) {
    threads_.emplace_back([this, i, &byte_answers] {
      TcpSocket socket = Connect();
      std::string page = PageText(i);
      Trickle(socket, Framed(OpenRequest("p" + std::to_string(i) + ".zep"), 9), 1, 1);
      tw_server::MessageStream stream;
      tw_server::MessageHeader header;
      std::span<const char> message;
      auto until = Clock::now() + kHangGuard;
      while (Clock::now() < until && !stop_.load()) {
        if (stream.Front(&header, &message) == tw_server::MessageStream::State::Ready) {
          std::string payload(header.payloadLength, '\0');
          if (tw_server::ExpandPayload(header, message.subspan(tw_server::kHeaderSize),
                                       payload.data()) &&
              FirstArgument(payload.data(), static_cast<int>(payload.size())) == page)
            ++byte_answers;
          return;
        }
        if (!socket.WaitReadable(10)) continue;
        std::span<char> room = stream.Prepare();
        auto got = socket.Receive(room.data(), room.size());
        if (got.status == platform::net::ReceiveStatus::Data)
          stream.Commit(got.bytes);
        else if (got.status != platform::net::ReceiveStatus::WouldBlock)
          return;
      }
    });
  }
  // Oversized: a declared 64 MiB, a declared size just past the request bound, and a payload
  // that expands past what it declares. The first two must be dropped.
  std::vector<TcpSocket> oversized;
  for (int i = 0; i < kOversized; ++i) {
    oversized.push_back(Connect());
    char header[tw_server::kHeaderSize];
    tw_server::MessageHeader declared;
    declared.totalLength = i % 2 ? (1u << 20) + 1 : 64u << 20;
    declared.payloadLength = 64u << 20;
    tw_server::WriteHeader(declared, header);
    ASSERT_TRUE(oversized.back().SendAll(header, sizeof header, kWaitMs).ok());
  }
  TcpSocket bomb = Connect();
  {
    std::string message = Framed(std::string(4 << 20, 'x'));
    tw_server::MessageHeader header = tw_server::ReadHeader(message.data());
    header.payloadLength = 1000;
    tw_server::WriteHeader(header, message.data());
    ASSERT_TRUE(bomb.SendAll(message.data(), message.size(), kWaitMs).ok());
  }

  // The well-behaved clients: each asks for its own page (every tenth also for a page large
  // enough for the pool) and polls as a game's frames do.
  constexpr int kThreads = 8;
  std::atomic<int> correct{0};
  std::vector<std::thread> players;
  for (int t = 0; t < kThreads; ++t) {
    players.emplace_back([this, t, &correct] {
      std::vector<std::unique_ptr<tw_server::Client>> clients;
      std::vector<std::vector<unsigned long>> ids;
      for (int i = t; i < kWellBehaved; i += kThreads) {
        clients.push_back(std::make_unique<tw_server::Client>(host_.path()));
        std::vector<unsigned long> mine;
        for (const std::string& page :
             i % 10 ? std::vector<std::string>{"p" + std::to_string(i) + ".zep"}
                    : std::vector<std::string>{"p" + std::to_string(i) + ".zep", "mid.zep"}) {
          std::string request = OpenRequest(page);
          mine.push_back(
              clients.back()->SendRequest(request.data(), static_cast<int>(request.size())));
        }
        ids.push_back(mine);
      }
      std::vector<bool> done(clients.size(), false);
      size_t left = clients.size();
      for (auto until = Clock::now() + kHangGuard; left > 0 && Clock::now() < until;) {
        for (size_t k = 0; k < clients.size(); ++k) {
          if (done[k]) continue;
          int i = t + static_cast<int>(k) * kThreads;
          bool all = true, right = true;
          for (size_t r = 0; r < ids[k].size(); ++r) {
            char* data = nullptr;
            int length = 0;
            if (clients[k]->GetRequestResult(ids[k][r], &data, &length) !=
                tw_server::REQUEST_READY) {
              all = false;
              break;
            }
            std::string expected = r == 0 ? PageText(i) : PageText(7) + std::string(300000, 'm');
            right = right && FirstArgument(data, length) == expected;
          }
          if (!all) continue;
          done[k] = true;
          --left;
          if (right) ++correct;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
  }
  for (std::thread& player : players) player.join();
  EXPECT_EQ(correct.load(), kWellBehaved);

  // The oversized ones are dropped, not held.
  for (TcpSocket& socket : oversized) {
    char byte;
    ASSERT_TRUE(socket.WaitReadable(kWaitMs));
    EXPECT_NE(socket.Receive(&byte, 1).status, platform::net::ReceiveStatus::Data);
  }
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
  EXPECT_EQ(byte_answers.load(), kByteSenders);
  EXPECT_EQ(dropped.load(), kNeverReaders) << "clients that never read are held";
  long peak = StatusKiB(pid, "VmHWM");
  EXPECT_GT(peak, 0);
  EXPECT_LT(peak, kMemoryBoundKiB);
}

// Connections that each sent one byte of a message, past the service's handle limit: they
// cannot keep a real request out.
TEST_F(LoadedService, HalfMessagesPastTheHandleLimitLeaveRoomForARealRequest) {
  std::vector<TcpSocket> halves;
  for (int i = 0; i < 300; ++i) {
    halves.push_back(Connect());
    ASSERT_TRUE(halves.back().SendAll("\x01", 1, kWaitMs).ok());
  }
  tw_server::Client client(host_.path());
  std::string request = OpenRequest("p3.zep");
  unsigned long id = client.SendRequest(request.data(), static_cast<int>(request.size()));
  std::string answer = "<no answer>";
  for (auto until = Clock::now() + kHangGuard; Clock::now() < until;) {
    char* data = nullptr;
    int length = 0;
    if (client.GetRequestResult(id, &data, &length) == tw_server::REQUEST_READY) {
      answer = FirstArgument(data, length);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(answer, PageText(3));
}

}  // namespace
}  // namespace online_service
