/*
 * Takes exclusive flock locks and ties each to one open descriptor, which the FileLock object
 * owns. AcquireNamed turns a name into a file under the fake root and goes through Acquire without
 * waiting. Moving a FileLock passes the descriptor on, and closing it is the only release.
 */
#include "platform/lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/paths.h"

namespace platform::lock {

Result<FileLock> FileLock::Acquire(const std::filesystem::path& file, Wait wait) {
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return Error{"cannot open lock " + file.string() + ": " + std::strerror(errno)};
  int operation = LOCK_EX | (wait == Wait::TryOnce ? LOCK_NB : 0);
  while (::flock(fd, operation) != 0) {
    // A signal can interrupt a blocking wait; that is no failure, so the wait starts again.
    if (errno == EINTR) continue;
    // Saved first, as close may overwrite errno.
    int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) return Error{"lock " + file.string() + " is held by another process"};
    return Error{"cannot lock " + file.string() + ": " + std::strerror(error)};
  }
  return FileLock(fd);
}

FileLock::FileLock(FileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    // The lock held so far is released before the new one is taken over.
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the descriptor releases the lock
}

Result<FileLock> AcquireNamed(std::string_view name) {
  // Refusing both separators keeps the lock file directly inside the locks folder.
  if (!paths::IsContainedName(name) || name.find_first_of("\\/") != std::string_view::npos)
    return Error{"invalid lock name: " + std::string(name)};
  std::filesystem::path folder = paths::FakeRoot() / "locks";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return Error{"cannot create " + folder.string() + ": " + ec.message()};
  return FileLock::Acquire(folder / (std::string(name) + ".lock"), Wait::TryOnce);
}

}  // namespace platform::lock
