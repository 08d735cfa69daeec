// The client's two files in the host program's folder:
//   Internet\vrimc.ini  server addresses, port, language and version (read at every initialisation)
//   Internet\vrimc.dat  the server last connected to: IPv4 address (network order) + port (u16 LE)
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/net.h"
#include "platform/result.h"

namespace tw_server {

inline constexpr std::size_t kMaxAddressLength = 255;  // the classic client's char[256] slots

struct Config {
  std::array<std::string, 3> addresses;  // vrimserver_addr_1..3; empty when not given
  std::uint16_t port = 0;
  std::uint8_t language = 0;
  std::uint8_t version = 0;
};

// Reads the text of vrimc.ini. An error names the first required key that is missing (at
// least one address, and port, language and version; there are no defaults).
platform::Result<Config> ParseConfig(std::string_view text);

// Reads `host_folder`\Internet\vrimc.ini.
platform::Result<Config> ReadConfig(const std::filesystem::path& host_folder);

// The six bytes of vrimc.dat.
std::string ServerRecord(const platform::net::Ipv4& address, std::uint16_t port);

// Replaces `host_folder`\Internet\vrimc.dat.
platform::Status WriteServerRecord(const std::filesystem::path& host_folder,
                                   const platform::net::Ipv4& address, std::uint16_t port);

}  // namespace tw_server
