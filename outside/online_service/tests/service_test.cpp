// The service on a thread, driven by the real client, and the program as the demo starts it.
#include "outside/online_service/service.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string_view>
#include <thread>

#include "messaging/command_list.h"
#include "platform/clock.h"
#include "platform/net.h"
#include "platform/process.h"
#include "platform/testing.h"
#include "tw_server/client.h"
#include "tw_server/tests/peer.h"
#include "tw_server/tw_server.h"

namespace online_service {
namespace {

using tw_server::Client;
using tw_server::testing::kWaitMs;

std::string OpenRequest(const std::string& page, const std::string& gid) {
  messaging::CommandList list;
  list.AddCommand("open");
  for (const std::string& a : {page, gid, std::string("key")})
    list.AddArgument(a.data(), static_cast<int>(a.size()));
  std::string bytes(static_cast<size_t>(list.WriteBinary(nullptr, 0)), '\0');
  list.WriteBinary(bytes.data(), static_cast<int>(bytes.size()));
  return bytes;
}

// The first argument of the answer's first command, or "<none>".
std::string FirstArgument(const std::string& answer) {
  messaging::CommandList list;
  list.ReadBinary(answer.data(), static_cast<int>(answer.size()));
  if (list.count < 1 || list.commands[0].argc < 1) return "<none>";
  return std::string(list.commands[0].args[0], static_cast<size_t>(list.commands[0].arglens[0]));
}

class ServiceThread : public ::testing::Test {
 protected:
  void SetUp() override {
    auto service = Service::Start(0, root_.path());
    ASSERT_TRUE(service.ok()) << service.error();
    service_ = std::move(*service);
    thread_ = std::thread([this] { service_->Run(stop_); });
    tw_server::testing::WriteIni(host_.path(), tw_server::testing::IniFor(service_->port()));
  }
  void TearDown() override {
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
  }

  // Sends `request` through `client` and waits for the answer's payload.
  std::string RoundTrip(Client& client, const std::string& request) {
    unsigned long id = client.SendRequest(request.data(), static_cast<int>(request.size()));
    std::string answer = "<no answer>";
    tw_server::testing::PollUntil(client, [&] {
      char* data = nullptr;
      int length = 0;
      if (client.GetRequestResult(id, &data, &length) != tw_server::REQUEST_READY) return false;
      answer.assign(data, static_cast<size_t>(length));
      return true;
    });
    client.CloseRequest(id);
    return answer;
  }

  platform::testing::TempDir root_;
  platform::testing::TempDir host_;
  std::unique_ptr<Service> service_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST_F(ServiceThread, OpenAnswersTheShowCommandThroughTheClient) {
  platform::testing::WriteBytes(root_ / "start.zep", "#text(\"hello\")");
  Client client(host_.path(), kWaitMs);
  EXPECT_EQ(FirstArgument(RoundTrip(client, OpenRequest("start.zep", "05"))), "#text(\"hello\")");
  EXPECT_EQ(RoundTrip(client, OpenRequest("missing.zep", "05")), std::string(2, '\0'));
}

TEST_F(ServiceThread, ServesManyClientsAtOnceWithLargePages) {
  std::string big(1 << 20, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7919) >> 5);
  platform::testing::WriteBytes(root_ / "big.zep", big);
  platform::testing::WriteBytes(root_ / "small.zep", "small");
  std::vector<std::unique_ptr<Client>> clients;
  for (int i = 0; i < 6; ++i) clients.push_back(std::make_unique<Client>(host_.path(), kWaitMs));
  // Every client queues a large and a small request before any reads its answers.
  std::vector<std::pair<unsigned long, unsigned long>> ids;
  for (auto& client : clients) {
    std::string a = OpenRequest("big.zep", "1"), b = OpenRequest("small.zep", "2");
    ids.emplace_back(client->SendRequest(a.data(), static_cast<int>(a.size())),
                     client->SendRequest(b.data(), static_cast<int>(b.size())));
  }
  for (size_t i = 0; i < clients.size(); ++i) {
    std::string first, second;
    EXPECT_TRUE(tw_server::testing::PollUntil(*clients[i], [&] {
      char* data;
      int length;
      if (first.empty() && clients[i]->GetRequestResult(ids[i].first, &data, &length) == 128)
        first.assign(data, static_cast<size_t>(length));
      if (second.empty() && clients[i]->GetRequestResult(ids[i].second, &data, &length) == 128)
        second.assign(data, static_cast<size_t>(length));
      return !first.empty() && !second.empty();
    }));
    EXPECT_TRUE(FirstArgument(first) == big);
    EXPECT_EQ(FirstArgument(second), "small");
  }
}

TEST_F(ServiceThread, AnswersInTheOrderOfTheRequestsWhateverTheirSize) {
  // The large file goes to the service's pool, the small pages are answered at once.
  platform::testing::WriteBytes(root_ / "big.zep", std::string(3 << 20, 'b'));
  platform::testing::WriteBytes(root_ / "small.zep", "small");
  auto socket = platform::net::TcpSocket::Connect({127, 0, 0, 1}, service_->port(), kWaitMs);
  ASSERT_TRUE(socket.ok()) << socket.error();
  std::string stream;
  for (std::uint16_t id = 1; id <= 4; ++id)
    stream += tw_server::testing::Answer(id, OpenRequest(id == 2 ? "big.zep" : "small.zep", "1"));
  ASSERT_TRUE(socket->SendAll(stream.data(), stream.size(), kWaitMs).ok());
  for (std::uint16_t id = 1; id <= 4; ++id) {
    tw_server::testing::Request answer = tw_server::testing::ReadRequest(*socket);
    EXPECT_EQ(answer.header.id, id);
    EXPECT_EQ(FirstArgument(answer.payload).size(), id == 2 ? 3u << 20 : 5u);
  }
}

// A large answer is made a step at a time between the passes that serve the other connections:
// small requests that another client sends after it are answered while it is still being made.
TEST_F(ServiceThread, ALargeAnswerDoesNotHoldAnotherClientsSmallOne) {
  // Page-like text, which zlib takes a while over: about a second for 32 MiB.
  const std::string_view letters = "castle gold tower army \n<%name>~label~";
  std::string big(32u << 20, '\0');
  std::uint32_t state = 5;
  for (size_t i = 0; i < big.size(); ++i) {
    if (i % 8 == 0) state = state * 1664525 + 1013904223;
    big[i] = letters[(state >> (i % 8 * 3)) % letters.size()];
  }
  platform::testing::WriteBytes(root_ / "big.zep", big);
  platform::testing::WriteBytes(root_ / "small.zep", "small");
  auto connect = [&] {
    auto socket = platform::net::TcpSocket::Connect({127, 0, 0, 1}, service_->port(), kWaitMs);
    EXPECT_TRUE(socket.ok()) << socket.error();
    return socket.ok() ? std::move(*socket) : platform::net::TcpSocket();
  };
  platform::net::TcpSocket large = connect();
  platform::net::TcpSocket small = connect();
  const std::string large_request = tw_server::testing::Answer(1, OpenRequest("big.zep", "1"));
  const std::string small_request = tw_server::testing::Answer(2, OpenRequest("small.zep", "1"));
  ASSERT_TRUE(large.SendAll(large_request.data(), large_request.size(), kWaitMs).ok());
  ASSERT_TRUE(small.SendAll(small_request.data(), small_request.size(), kWaitMs).ok());

  // The first small answer may come from the pass that took the large request; the later ones
  // come from passes after it had started.
  for (int round = 0; round < 3; ++round) {
    if (round > 0) {
      ASSERT_TRUE(small.SendAll(small_request.data(), small_request.size(), kWaitMs).ok());
    }
    EXPECT_EQ(FirstArgument(tw_server::testing::ReadRequest(small).payload), "small");
  }
  EXPECT_FALSE(large.WaitReadable(0)) << "the large answer was made before the small ones went";
  // Far above the second it takes on a busy machine.
  ASSERT_TRUE(large.WaitReadable(120000));
  EXPECT_TRUE(FirstArgument(tw_server::testing::ReadRequest(large).payload) == big);
}

// A message that never completes costs its connection once the time limit has passed on the
// service's clock; an idle connection and one whose message completes in time are kept.
TEST_F(ServiceThread, AConnectionWhoseMessageNeverCompletesIsDroppedAtTheTimeLimit) {
  platform::clock::FakeTicks ticks(1000);
  platform::testing::WriteBytes(root_ / "p.zep", "page");
  auto connect = [&] {
    auto socket = platform::net::TcpSocket::Connect({127, 0, 0, 1}, service_->port(), kWaitMs);
    EXPECT_TRUE(socket.ok()) << socket.error();
    return socket.ok() ? std::move(*socket) : platform::net::TcpSocket();
  };
  const std::string request = tw_server::testing::Answer(1, OpenRequest("p.zep", "1"));
  platform::net::TcpSocket half = connect();
  platform::net::TcpSocket slow = connect();
  platform::net::TcpSocket idle = connect();
  ASSERT_TRUE(half.SendAll(request.data(), 5, kWaitMs).ok());
  ASSERT_TRUE(slow.SendAll(request.data(), 5, kWaitMs).ok());

  // Half the limit passes, however late the service first sees the part: the message may finish.
  ticks.Advance(kMessageTimeLimitMs / 2);
  ASSERT_TRUE(slow.SendAll(request.data() + 5, request.size() - 5, kWaitMs).ok());
  EXPECT_EQ(FirstArgument(tw_server::testing::ReadRequest(slow).payload), "page");

  // Each step passes the limit; the first after the service has seen the part ends it.
  bool closed = false;
  for (int step = 0; step < 100 && !closed; ++step) {
    ticks.Advance(kMessageTimeLimitMs + 1);
    if (!half.WaitReadable(100)) continue;
    char byte;
    closed = half.Receive(&byte, 1).status != platform::net::ReceiveStatus::Data;
  }
  EXPECT_TRUE(closed);
  for (platform::net::TcpSocket* kept : {&idle, &slow}) {
    ASSERT_TRUE(kept->SendAll(request.data(), request.size(), kWaitMs).ok());
    EXPECT_EQ(FirstArgument(tw_server::testing::ReadRequest(*kept).payload), "page");
  }
}

TEST(ServiceProgram, PrintsItsPortAndStopsOnTerm) {
  platform::testing::TempDir root;
  platform::testing::TempDir out;
  platform::testing::WriteBytes(root / "p.zep", "page");
  auto program = platform::process::OwnFolder() / "online_service";
  // The shell only redirects standard output; exec keeps the program's process id.
  auto child = platform::process::Start(
      "/bin/sh", {"-c", "exec \"$0\" --port 0 --root \"$1\" > \"$2\"", program.string(),
                  root.path().string(), (out / "stdout").string()});
  ASSERT_TRUE(child.ok()) << child.error();
  std::string printed;
  for (auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
       printed.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until;) {
    printed = platform::testing::ReadBytes(out / "stdout");
    if (printed == "<missing>") printed.clear();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(printed.rfind("port ", 0), 0u) << printed;
  int port = std::stoi(printed.substr(5));

  platform::testing::TempDir host;
  tw_server::testing::WriteIni(host.path(),
                               tw_server::testing::IniFor(static_cast<std::uint16_t>(port)));
  Client client(host.path(), kWaitMs);
  std::string request = OpenRequest("p.zep", "0");
  unsigned long id = client.SendRequest(request.data(), static_cast<int>(request.size()));
  EXPECT_TRUE(tw_server::testing::PollUntil(client, [&] {
    char* data;
    int length;
    return client.GetRequestResult(id, &data, &length) == tw_server::REQUEST_READY;
  }));

  ::kill(child->pid(), SIGTERM);
  EXPECT_EQ(child->Wait(), 0);
}

}  // namespace
}  // namespace online_service
