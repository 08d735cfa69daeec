// What the system asks of the operating system itself: which platform version it runs on (the
// installer takes older and newer branches by it), and restarting the machine.
//
// On Linux both are settings, so every branch can be run and tested:
//   CASTELLAN_PLATFORM  "nt:MAJOR.MINOR" (default "nt:5.1") or "9x:MAJOR.MINOR"
//   CASTELLAN_RESTART_RIGHT  "0": the user lacks the right to restart
// A restart is never carried out: it is recorded as one line in <root>/restart.log.
#pragma once

#include "platform/result.h"

namespace platform::system {

struct PlatformVersion {
  bool nt = true;  // the NT family (as opposed to the older consumer family)
  int major = 5;
  int minor = 1;
};

PlatformVersion GetPlatformVersion();

// Records the restart request; an error when the user lacks the right to restart.
Status RequestRestart();

}  // namespace platform::system
