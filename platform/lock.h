// Locks shared between processes: an advisory file lock, and the named single-instance lock
// built on it (the stand-in for a named mutex). The operating system drops a lock when its
// process ends, however it ends, so a crashed holder never blocks the next start.
#pragma once

#include <filesystem>
#include <string_view>

#include "platform/result.h"

namespace platform::lock {

enum class Wait {
  Block,    // wait until the lock is free
  TryOnce,  // fail at once when another process holds it
};

// Holds an exclusive lock on a file (created when missing) until the object goes away.
class FileLock {
 public:
  static Result<FileLock> Acquire(const std::filesystem::path& file, Wait wait);
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  ~FileLock();

 private:
  explicit FileLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// A lock that at most one process holds per name: <root>/locks/<name>.lock under the fake
// root. An error means another process holds it (or the lock file cannot be made).
Result<FileLock> AcquireNamed(std::string_view name);

}  // namespace platform::lock
