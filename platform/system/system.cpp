/*
 * Derives the reported platform version from an environment setting and records restart requests
 * in a log below the fake root.
 */
#include "platform/system.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/paths.h"

namespace platform::system {

PlatformVersion GetPlatformVersion() {
  PlatformVersion version;
  const char* setting = std::getenv("CASTELLAN_PLATFORM");
  if (!setting || !*setting) return version;
  // The scan stores at most two characters and a terminator here. Unless all three parts are read,
  // the defaults stay whole, so "9x:4" still gives NT 5.1.
  char family[4] = {};
  int major = 0;
  int minor = 0;
  if (std::sscanf(setting, "%2[a-z9]:%d.%d", family, &major, &minor) == 3) {
    version.nt = std::strcmp(family, "9x") != 0;
    version.major = major;
    version.minor = minor;
  }
  return version;
}

Status RequestRestart() {
  if (const char* right = std::getenv("CASTELLAN_RESTART_RIGHT");
      right && std::strcmp(right, "0") == 0)
    return Error{"the user lacks the right to restart the machine"};
  std::filesystem::path log = paths::FakeRoot() / "restart.log";
  std::error_code ec;
  std::filesystem::create_directories(log.parent_path(), ec);
  std::ofstream out(log, std::ios::app);
  out << "restart\n";
  if (!out) return Error{"cannot record the restart in " + log.string()};
  return Ok();
}

}  // namespace platform::system
