// Feeds arbitrary byte streams from a peer to the client's receive path: a fresh client with
// three open requests reads the stream from a loopback connection until the peer's close (or a
// broken header) makes it reconnect, then every answer it took is read whole.
//
// The first input byte picks the form: odd -> the rest is sent as it stands; even -> the rest
// is a list of (id, length, bytes) records, each framed as a well-formed message, so that the
// fuzzer reaches the dispatch of valid zlib streams too.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/net.h"
#include "platform/testing.h"
#include "tw_server/client.h"
#include "tw_server/message.h"

namespace {

using platform::net::TcpListener;

// The client writes vrimc.dat (flushed to disk) at every connection; on a memory file system
// that costs nothing, so inputs run fast.
platform::testing::TempDir MakeFolder() {
  std::error_code ec;
  if (!std::filesystem::is_directory("/dev/shm", ec)) return {};
  platform::testing::ScopedEnv tmpdir("TMPDIR", "/dev/shm");
  return {};
}

struct Setup {
  platform::testing::TempDir folder = MakeFolder();
  TcpListener listener;
  Setup() {
    auto made = TcpListener::ListenLoopback(0);
    if (!made) std::abort();
    listener = std::move(*made);
    platform::testing::WriteBytes(folder / "Internet" / "vrimc.ini",
                                  "vrimserver_addr_1 127.0.0.1\nvrimserver_port " +
                                      std::to_string(listener.port()) +
                                      "\nvrimserver_lang 1\nvrimserver_vers 1\n");
  }
};

std::string Framed(const std::uint8_t* data, size_t size) {
  std::string stream;
  size_t at = 0;
  while (at + 2 <= size) {
    tw_server::MessageHeader header;
    header.id = data[at] % 5;  // ids 0-4: three open requests and two unknown ones
    size_t length = std::min<size_t>(data[at + 1], size - at - 2);
    auto message =
        tw_server::BuildMessage(header, {reinterpret_cast<const char*>(data + at + 2), length});
    if (message) stream.append(message->begin(), message->end());
    at += 2 + length;
  }
  return stream;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  static Setup setup;
  if (size == 0) return 0;
  std::string stream = (data[0] & 1)
                           ? std::string(reinterpret_cast<const char*>(data + 1), size - 1)
                           : Framed(data + 1, size - 1);

  tw_server::Client client(setup.folder.path(), 1000);
  for (int i = 0; i < 3; ++i) client.SendRequest("r", 1);
  if (!setup.listener.WaitAcceptable(1000)) std::abort();
  auto peer = setup.listener.Accept();
  if (!peer) std::abort();
  if (!peer->SendAll(stream.data(), stream.size(), 5000)) std::abort();
  // Unread requests would make the close a reset, which may discard the stream on its way.
  char requests[256];
  while (peer->WaitReadable(0) &&
         peer->Receive(requests, sizeof requests).status == platform::net::ReceiveStatus::Data) {
  }
  peer->Close();

  int attempts = client.connect_attempts();
  for (int pass = 0; pass < 100000 && client.connect_attempts() == attempts; ++pass)
    client.Process();
  if (client.connect_attempts() == attempts) std::abort();  // the stream's end went unnoticed

  for (unsigned long id = 0; id < 5; ++id) {
    char* answer = nullptr;
    int length = 0;
    if (client.GetRequestResult(id, &answer, &length) == 128) {
      volatile char sum = 0;
      for (int i = 0; i < length; ++i) sum = static_cast<char>(sum + answer[i]);
    }
  }
  client.CloseAll();
  // The reconnection left a connection in the backlog; take it so the next input starts clean.
  while (setup.listener.WaitAcceptable(0)) (void)setup.listener.Accept();
  return 0;
}
