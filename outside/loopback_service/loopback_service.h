// The frame of a loopback service program: "NAME --port P --OPTION VALUE" (port 0 picks a free
// port), a clean end on SIGTERM or SIGINT, and "port P" as the first line on standard output.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

namespace loopback_service {

struct Arguments {
  std::uint16_t port = 0;
  std::string value;  // of the one other option
};

// The port and the value of `option` (e.g. "--log", whose value the usage line calls `what`,
// e.g. "FILE"); on anything else prints the usage line to standard error and returns nothing.
std::optional<Arguments> ParseArguments(int argc, char** argv, const std::string& name,
                                        const std::string& option, const std::string& what);

// From now on SIGTERM and SIGINT set the returned flag instead of ending the program.
const std::atomic<bool>& StopOnSignals();

// The first line on standard output, flushed so that whoever started the program can read it.
void AnnouncePort(std::uint16_t port);

}  // namespace loopback_service
