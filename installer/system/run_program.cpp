// Starting other programs, optionally waiting while the installer's window stays alive.
#include <chrono>
#include <thread>

#include "installer/system/helpers.h"
#include "platform/process.h"

namespace installer {

bool RunProgram(std::string_view path, const std::vector<std::string>& arguments, bool wait,
                const WaitPump& pump, pid_t* started) {
  platform::process::StartOptions options;
  options.argv0 = std::string(path);  // as the command line named it
  auto child = platform::process::Start(HostPathOfAnsi(path), arguments, options);
  if (!child) return false;
  if (started) *started = child->pid();
  if (!wait) return true;
  // Watch the process itself, not its exit code: a program may well end with any code.
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (pump.step) pump.step();
  } while (!child->TryWait());
  if (pump.drain) pump.drain();
  return true;
}

}  // namespace installer
