// online_service --port P --root DIR
// The loopback online service for the demo and the integration tests. Port 0 picks a free port;
// the first line on standard output is "port P" either way. Ends cleanly on SIGTERM or SIGINT.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "outside/online_service/service.h"

namespace {

std::atomic<bool> stop_requested{false};

void RequestStop(int) {
  stop_requested.store(true);
}

int Usage() {
  std::fprintf(stderr, "usage: online_service --port P --root DIR\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  long port = -1;
  std::string root;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string option = argv[i];
    if (option == "--port") {
      char* end = nullptr;
      port = std::strtol(argv[i + 1], &end, 10);
      if (*end != '\0' || port < 0 || port > 65535) return Usage();
    } else if (option == "--root") {
      std::error_code error;
      root = std::filesystem::absolute(argv[i + 1], error).string();
    } else {
      return Usage();
    }
  }
  if (argc % 2 == 0 || port < 0 || root.empty()) return Usage();

  std::signal(SIGTERM, RequestStop);
  std::signal(SIGINT, RequestStop);
  auto service = online_service::Service::Start(static_cast<std::uint16_t>(port), root);
  if (!service) {
    std::fprintf(stderr, "online_service: %s\n", service.error().c_str());
    return 1;
  }
  std::printf("port %u\n", static_cast<unsigned>((*service)->port()));
  std::fflush(stdout);
  (*service)->Run(stop_requested);
  return 0;
}
