// registration_service --port P --log FILE
// A loopback stand-in for the publisher's registration service, for the demo: it answers every
// HTTP GET on 127.0.0.1 with the "accepted" reply the wizard expects ("ok`|`" and a number) and
// appends each request line to FILE. Port 0 picks a free port; the first line on standard output
// is "port P" either way. Ends cleanly on SIGTERM or SIGINT.
#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>

#include "outside/loopback_service/loopback_service.h"
#include "platform/net.h"

namespace {

namespace net = platform::net;

// Reads the request head (bounded: a head larger than this is cut) and answers it.
void Serve(net::TcpSocket& socket, const std::string& log, int number) {
  constexpr std::size_t kMaxHead = 64 * 1024;
  std::string request;
  char buffer[4096];
  while (request.find("\r\n\r\n") == std::string::npos && request.size() < kMaxHead &&
         socket.WaitReadable(5000)) {
    net::Received got = socket.Receive(buffer, sizeof buffer);
    if (got.status != net::ReceiveStatus::Data) break;
    request.append(buffer, got.bytes);
  }
  std::ofstream(log, std::ios::app) << request.substr(0, request.find("\r\n")) << "\n";
  const std::string body = "ok`|`" + std::to_string(number);
  const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                            std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  (void)socket.SendAll(reply.data(), reply.size(), 5000);  // a client that stops reading
  socket.Close();
}

}  // namespace

int main(int argc, char** argv) {
  const auto arguments =
      loopback_service::ParseArguments(argc, argv, "registration_service", "--log", "FILE");
  if (!arguments) return 2;
  const std::atomic<bool>& stop_requested = loopback_service::StopOnSignals();
  auto listener = net::TcpListener::ListenLoopback(arguments->port);
  if (!listener) {
    std::fprintf(stderr, "registration_service: %s\n", listener.error().c_str());
    return 1;
  }
  loopback_service::AnnouncePort(listener->port());
  int number = 1000;
  while (!stop_requested.load()) {
    if (!listener->WaitAcceptable(100)) continue;
    auto socket = listener->Accept();
    if (socket) Serve(*socket, arguments->value, ++number);
  }
  return 0;
}
