// The loopback online service: speaks the tw_server wire format (12-byte header, zlib payload)
// on 127.0.0.1 and answers each request's command list from one folder, the way the game's
// service answers pages and files:
//   open&NAME&GID&KEY                 -> LW_show (the bytes of NAME, GID)
//   get|dnfile&RES&NAME...&GID&KEY    -> LW_cfile (bytes of RES, NAME)... GID
//   file&NAME&TIME&GID&KEY            -> LW_cfile (bytes of NAME, NAME) GID
//   anything else                     -> nothing (an empty list when nothing else answers)
// Every name is resolved inside the folder; a name that would lead out of it, or a file that does
// not open, is left out of the answer.
//
// A Service runs on one thread (Run) and serves many clients at once without ever blocking on
// one of them; another thread stops it through the flag given to Run.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/net.h"
#include "platform/result.h"

namespace online_service {

// The answer payload (binary command list) for one request payload.
std::string AnswerRequest(const std::filesystem::path& root, std::span<const char> request);

class Service {
 public:
  // Listens on 127.0.0.1:`port` (0: a free port) and answers from `root`.
  static platform::Result<std::unique_ptr<Service>> Start(std::uint16_t port,
                                                          std::filesystem::path root);
  ~Service();

  std::uint16_t port() const { return listener_.port(); }

  // Serves until `stop` becomes true (checked at least every 50 ms).
  void Run(const std::atomic<bool>& stop);

 private:
  struct Connection;
  Service(platform::net::TcpListener listener, std::filesystem::path root);
  void AcceptAll();
  // False when the connection is over (closed, broken, or sent an impossible header).
  bool ReadFrom(Connection& connection);
  bool WriteTo(Connection& connection);

  platform::net::TcpListener listener_;
  std::filesystem::path root_;
  std::vector<std::unique_ptr<Connection>> connections_;
};

}  // namespace online_service
