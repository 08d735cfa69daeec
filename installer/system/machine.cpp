// Platform version tests and the restart of the machine.
#include "installer/system/helpers.h"
#include "platform/system.h"

namespace installer {

bool IsWindowsNT() {
  return platform::system::GetPlatformVersion().nt;
}

int GetNtMajorVersion() {
  auto version = platform::system::GetPlatformVersion();
  return version.nt && version.major > 4 ? version.major : 0;
}

bool RestartWindows() {
  // Both families end in the same request; on the NT family it is refused without the right.
  return platform::system::RequestRestart().ok();
}

}  // namespace installer
