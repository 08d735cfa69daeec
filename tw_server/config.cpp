/*
 * Turns the settings text in the host program's folder into a Config, and writes the small binary
 * record of a server there. Reading goes from path to size-limited text to ParseConfig, which
 * works on text alone and touches no file. Writing builds the bytes with ServerRecord first and
 * then hands them to the file layer. Nothing is kept between calls, and failures come back as
 * error results.
 */
#include "tw_server/config.h"

#include <cstdint>
#include <cstdlib>
#include <optional>

#include "platform/files.h"
#include "platform/paths.h"

namespace tw_server {
namespace {

constexpr std::string_view kConfigFile = "Internet\\vrimc.ini";
// A few lines of settings; far more is no settings file, and is not read into memory.
constexpr std::uint64_t kMaxConfigBytes = 1 << 20;
constexpr std::string_view kRecordFile = "Internet\\vrimc.dat";

// The keys carry their blank: "vrimserver_port=4000" is not a port line.
constexpr std::string_view kAddressKeys[] = {"vrimserver_addr_1 ", "vrimserver_addr_2 ",
                                             "vrimserver_addr_3 "};
constexpr std::string_view kPortKey = "vrimserver_port ";
constexpr std::string_view kLanguageKey = "vrimserver_lang ";
constexpr std::string_view kVersionKey = "vrimserver_vers ";

// A leading blank also skips the line, so an indented key is ignored rather than read.
bool Skipped(std::string_view line) {
  return line.empty() || line[0] == '#' || line[0] == '\n' || line[0] == '\f' || line[0] == '\r' ||
         line[0] == ' ';
}

// The copy gives atoi the terminating zero that a string_view lacks. Leading blanks are passed
// over and reading stops at the first non-digit, so "4000 x" gives 4000 and text without digits
// gives 0.
int Number(std::string_view value) {
  return std::atoi(std::string(value).c_str());
}

}  // namespace

platform::Result<Config> ParseConfig(std::string_view text) {
  Config config;
  bool any_address = false;
  // Optionals keep a missing key apart from a given 0. When a key is repeated, the last line wins.
  std::optional<int> port, language, version;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Files written on Windows end their lines with CR LF; the CR is not part of the value.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (Skipped(line)) continue;
    // Without a blank, find returns npos and adding 1 wraps to 0, so value is the whole line; no
    // key matches then, since each one ends in a blank.
    std::string_view value = line.substr(line.find(' ') + 1);
    for (size_t slot = 0; slot < 3; ++slot) {
      if (line.starts_with(kAddressKeys[slot])) {
        config.addresses[slot] = std::string(value.substr(0, kMaxAddressLength));
        any_address = true;
      }
    }
    if (line.starts_with(kPortKey)) port = Number(value);
    if (line.starts_with(kLanguageKey)) language = Number(value);
    if (line.starts_with(kVersionKey)) version = Number(value);
  }
  if (!any_address) return platform::Error{"vrimc.ini names no server address"};
  if (!port) return platform::Error{"vrimc.ini lacks \"vrimserver_port\""};
  if (!language) return platform::Error{"vrimc.ini lacks \"vrimserver_lang\""};
  if (!version) return platform::Error{"vrimc.ini lacks \"vrimserver_vers\""};
  config.port = static_cast<std::uint16_t>(*port);
  config.language = static_cast<std::uint8_t>(*language);
  config.version = static_cast<std::uint8_t>(*version);
  return config;
}

platform::Result<Config> ReadConfig(const std::filesystem::path& host_folder) {
  auto path = platform::paths::ResolveInside(host_folder, kConfigFile);
  if (!path) return platform::Error{"no vrimc.ini path under " + host_folder.string()};
  auto text = platform::files::ReadCheckedFile(*path, kMaxConfigBytes);
  if (!text) return platform::Error{text.error()};
  return ParseConfig(*text);
}

std::string ServerRecord(const platform::net::Ipv4& address, std::uint16_t port) {
  std::string record(address.begin(), address.end());
  // Low byte first: port 4000 (0x0FA0) is stored as A0 0F.
  record += static_cast<char>(port & 0xFF);
  record += static_cast<char>(port >> 8);
  return record;
}

platform::Status WriteServerRecord(const std::filesystem::path& host_folder,
                                   const platform::net::Ipv4& address, std::uint16_t port) {
  auto path = platform::paths::ResolveInside(host_folder, kRecordFile);
  if (!path) return platform::Error{"no vrimc.dat path under " + host_folder.string()};
  return platform::files::WriteFileAtomic(*path, ServerRecord(address, port));
}

}  // namespace tw_server
