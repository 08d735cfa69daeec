// A scripted online-service peer for client tests: the test accepts the client's connection
// and reads and writes raw messages itself, interleaved with client calls, so every byte and
// every split is under its control. Bounded waits only.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/net.h"
#include "platform/testing.h"
#include "tw_server/client.h"
#include "tw_server/message.h"

namespace tw_server::testing {

// Bound for what happens at once on loopback: a minute, so that a machine loaded far beyond its
// cores is never taken for a client or service that hangs.
inline constexpr int kWaitMs = 60000;

// Writes host_folder\Internet\vrimc.ini.
inline void WriteIni(const std::filesystem::path& host_folder, const std::string& text) {
  platform::testing::WriteBytes(host_folder / "Internet" / "vrimc.ini", text);
}

inline std::string IniFor(std::uint16_t port, const std::string& address = "127.0.0.1") {
  return "vrimserver_addr_1 " + address + "\nvrimserver_port " + std::to_string(port) +
         "\nvrimserver_lang 7\nvrimserver_vers 3\n";
}

inline platform::net::TcpSocket Accept(platform::net::TcpListener& listener) {
  EXPECT_TRUE(listener.WaitAcceptable(kWaitMs)) << "the client did not connect";
  auto socket = listener.Accept();
  EXPECT_TRUE(socket.ok()) << socket.error();
  return socket.ok() ? std::move(*socket) : platform::net::TcpSocket();
}

// Reads exactly `size` bytes; fewer when the stream ends or nothing comes within the bound.
inline std::string ReadBytes(platform::net::TcpSocket& socket, size_t size) {
  std::string got;
  char buffer[65536];
  while (got.size() < size && socket.WaitReadable(kWaitMs)) {
    auto r = socket.Receive(buffer, std::min(sizeof buffer, size - got.size()));
    if (r.status != platform::net::ReceiveStatus::Data) break;
    got.append(buffer, r.bytes);
  }
  return got;
}

struct Request {
  MessageHeader header;
  std::string payload;  // expanded
};

// Reads one whole request message and expands it.
inline Request ReadRequest(platform::net::TcpSocket& socket) {
  Request request;
  std::string head = ReadBytes(socket, kHeaderSize);
  if (head.size() != kHeaderSize) {
    ADD_FAILURE() << "no request arrived";
    return request;
  }
  request.header = ReadHeader(head.data());
  std::string body = ReadBytes(socket, request.header.totalLength - kHeaderSize);
  request.payload.resize(request.header.payloadLength);
  EXPECT_TRUE(ExpandPayload(request.header, body, request.payload.data()).ok());
  return request;
}

inline std::string Answer(std::uint16_t id, const std::string& payload) {
  MessageHeader header;
  header.id = id;
  header.language = 7;
  header.version = 3;
  auto message = BuildMessage(header, payload);
  EXPECT_TRUE(message.ok());
  return std::string(message->begin(), message->end());
}

// Calls the client until `done` holds, with short pauses; false when the bound passes.
template <class Done>
bool PollUntil(Client& client, Done done) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  while (std::chrono::steady_clock::now() < until) {
    client.Process();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// Writes `bytes` to the client without ever blocking, letting the client read in between, so
// answers larger than the socket buffers get through a single-threaded test.
inline bool Feed(platform::net::TcpSocket& peer, Client& client, const std::string& bytes) {
  size_t done = 0;
  return PollUntil(client, [&] {
    auto sent = peer.SendSome(bytes.data() + done, bytes.size() - done);
    if (!sent.ok()) return false;
    done += *sent;
    return done == bytes.size();
  });
}

}  // namespace tw_server::testing
