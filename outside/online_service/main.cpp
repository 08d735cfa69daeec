// online_service --port P --root DIR
// The loopback online service for the demo and the integration tests. Port 0 picks a free port;
// the first line on standard output is "port P" either way. Ends cleanly on SIGTERM or SIGINT.
#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>

#include "outside/loopback_service/loopback_service.h"
#include "outside/online_service/service.h"
#include "tw_server/message.h"

int main(int argc, char** argv) {
  // Every answer passes through a few buffers the size of its files, freed once it is sent. By
  // default the allocator hands such memory back to the system and the next answer faults it in
  // again, page by page, which costs more than compressing a page of text; it is kept instead,
  // up to a message's bound.
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(tw_server::kMaxMessageLength));
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(tw_server::kMaxMessageLength));
  const auto arguments =
      loopback_service::ParseArguments(argc, argv, "online_service", "--root", "DIR");
  if (!arguments) return 2;
  std::error_code error;
  const std::string root = std::filesystem::absolute(arguments->value, error).string();
  if (root.empty()) {
    std::fprintf(stderr, "online_service: %s: %s\n", arguments->value.c_str(),
                 error.message().c_str());
    return 2;
  }
  const std::atomic<bool>& stop_requested = loopback_service::StopOnSignals();
  auto service = online_service::Service::Start(arguments->port, root);
  if (!service) {
    std::fprintf(stderr, "online_service: %s\n", service.error().c_str());
    return 1;
  }
  loopback_service::AnnouncePort((*service)->port());
  (*service)->Run(stop_requested);
  return 0;
}
