/*
 * Reads a port and one named option from the command line, turns termination signals into a flag,
 * and prints the port for whoever started the program. The signal handler only stores to an
 * atomic, so the program has to poll the flag that StopOnSignals returns.
 */
#include "outside/loopback_service/loopback_service.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace loopback_service {
namespace {

std::atomic<bool> stop_requested{false};

void RequestStop(int) {
  stop_requested.store(true);
}

}  // namespace

std::optional<Arguments> ParseArguments(int argc, char** argv, const std::string& name,
                                        const std::string& option, const std::string& what) {
  long port = -1;
  std::string value;
  // The program name plus option-value pairs makes argc odd: NAME --port 0 --log x gives 5.
  bool usable = argc % 2 == 1;
  for (int i = 1; usable && i + 1 < argc; i += 2) {
    const std::string given = argv[i];
    if (given == "--port") {
      char* end = nullptr;
      port = std::strtol(argv[i + 1], &end, 10);
      usable = *end == '\0' && port >= 0 && port <= 65535;
    } else if (given == option) {
      value = argv[i + 1];
    } else {
      usable = false;
    }
  }
  // A port still at -1 was not given, while 0 is valid.
  if (!usable || port < 0 || value.empty()) {
    std::fprintf(stderr, "usage: %s --port P %s %s\n", name.c_str(), option.c_str(), what.c_str());
    return std::nullopt;
  }
  return Arguments{static_cast<std::uint16_t>(port), value};
}

const std::atomic<bool>& StopOnSignals() {
  std::signal(SIGTERM, RequestStop);
  std::signal(SIGINT, RequestStop);
  return stop_requested;
}

void AnnouncePort(std::uint16_t port) {
  std::printf("port %u\n", static_cast<unsigned>(port));
  std::fflush(stdout);
}

}  // namespace loopback_service
