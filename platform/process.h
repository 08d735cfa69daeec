// Starting programs and waiting for them, and the running program's own location.
//
// Programs start from an argument vector, never through a shell and never by a PATH search:
// the program is the path given (relative paths resolve against the current folder).
// Thread-safe.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/result.h"

namespace platform::process {

namespace fs = std::filesystem;

// The running program's file and folder (from /proc/self/exe, read once: as the program
// started, wherever it is moved to later). Any thread.
fs::path OwnProgramPath();
fs::path OwnFolder();

// A process as the system knows it: its number and the moment it started (clock ticks after
// boot), so a number the system has since given to another process is never mistaken for it.
struct ProcessIdentity {
  pid_t pid = 0;
  std::uint64_t start_ticks = 0;
  bool operator==(const ProcessIdentity&) const = default;
};

// The identity of the process numbered `pid`; nullopt when there is none, or it has ended and
// only waits to be reaped.
std::optional<ProcessIdentity> IdentityOf(pid_t pid);
// The calling process's identity.
ProcessIdentity OwnIdentity();
// True while that very process runs.
bool IsRunning(const ProcessIdentity& identity);

struct StartOptions {
  fs::path working_folder;   // empty: the caller's current folder
  bool new_session = false;  // detach from the caller's session (it outlives the caller's terminal)
  std::string argv0 = {};    // the program's own name in its argument vector; empty: the path
};

// A started program. Dropping the object neither waits for nor stops the program.
class Child {
 public:
  explicit Child(pid_t pid) : pid_(pid) {}
  pid_t pid() const { return pid_; }

  // Blocks until the program ends; its exit code (0-255), or 128 + signal number when a signal
  // ended it.
  int Wait();
  // The exit code when the program has ended, nullopt while it runs. Looks at the process state,
  // so an exit code that happens to equal some "still active" value cannot be mistaken.
  std::optional<int> TryWait();

 private:
  pid_t pid_;
  std::optional<int> exit_code_;
};

// Starts `program` with `arguments` (argv[1..]); argv[0] is `options.argv0`, else the program
// path as given.
Result<Child> Start(const fs::path& program, const std::vector<std::string>& arguments,
                    const StartOptions& options = {});

}  // namespace platform::process
