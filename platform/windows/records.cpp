// Windows as lock-held record files in <fake root>/windows.
//
// A record is "<class>\0<title>\0<pid>" in a file named "<pid>-<random>.window". Its owner holds
// an exclusive flock on it for the window's lifetime; a record whose lock can be taken has no
// owner any more. Creating a record (create, lock, write) happens under an exclusive flock on the
// folder itself and every lookup holds a shared one, so a lookup never mistakes a record that is
// still being made for a stale one.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "platform/paths.h"
#include "platform/windows.h"

namespace platform::windows {
namespace {

constexpr std::string_view kRecordSuffix = ".window";
constexpr size_t kMaxRecordSize = 64 * 1024;  // far above any class + title; guards the read

// Holds a flock on a folder for the object's lifetime.
class FolderLock {
 public:
  FolderLock(const fs::path& folder, int operation)
      : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ < 0) return;
    while (::flock(fd_, operation) < 0 && errno == EINTR) {
    }
  }
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);  // closing drops the lock
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_;
};

std::string Describe(const std::string& what, const fs::path& path) {
  return what + " " + path.string() + ": " + std::strerror(errno);
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

std::string ReadAll(int fd) {
  std::string bytes;
  char buffer[4096];
  while (bytes.size() <= kMaxRecordSize) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    bytes.append(buffer, static_cast<size_t>(got));
  }
  return bytes;
}

std::string RecordName() {
  // The tag tells this record from a stale one left by an ended process with the same id. One
  // system call: a random_device first asks the processor what it has, which in a virtual
  // machine costs more than the whole record.
  std::uint64_t tag = 0;
  if (::getrandom(&tag, sizeof tag, 0) != static_cast<ssize_t>(sizeof tag)) tag = 0;
  char name[64];
  std::snprintf(name, sizeof name, "%d-%016llx", static_cast<int>(::getpid()),
                static_cast<unsigned long long>(tag));
  return std::string(name) + std::string(kRecordSuffix);
}

// True when the record at `path` belongs to a live window of `class_name` and `title`. A record
// with no owner is removed.
bool RecordMatches(const fs::path& path, std::string_view class_name, std::string_view title) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  if (::flock(fd, LOCK_SH | LOCK_NB) == 0) {
    // Nobody holds the window open: its process ended without closing it.
    ::unlink(path.c_str());
    ::close(fd);
    return false;
  }
  std::string record = ReadAll(fd);
  ::close(fd);
  size_t class_end = record.find('\0');
  if (class_end == std::string::npos) return false;
  size_t title_end = record.find('\0', class_end + 1);
  if (title_end == std::string::npos) return false;
  return std::string_view(record).substr(0, class_end) == class_name &&
         std::string_view(record).substr(class_end + 1, title_end - class_end - 1) == title;
}

}  // namespace

fs::path WindowFolder() {
  return paths::FakeRoot() / "windows";
}

Result<WindowRegistration> WindowRegistration::Register(std::string_view class_name,
                                                        std::string_view title) {
  if (class_name.empty()) return Error{"a window needs a class name"};
  if (class_name.find('\0') != std::string_view::npos || title.find('\0') != std::string_view::npos)
    return Error{"a window class or title cannot hold a NUL byte"};

  fs::path folder = WindowFolder();
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return Error{"cannot create the window folder " + folder.string() + ": " + ec.message()};
  FolderLock folder_lock(folder, LOCK_EX);
  if (!folder_lock.ok()) return Error{Describe("cannot lock the window folder", folder)};

  fs::path record = folder / RecordName();
  int fd = ::open(record.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return Error{Describe("cannot create the window record", record)};
  std::string bytes(class_name);
  bytes += '\0';
  bytes += title;
  bytes += '\0';
  bytes += std::to_string(::getpid());
  if (::flock(fd, LOCK_EX | LOCK_NB) < 0 || !WriteAll(fd, bytes)) {
    Error error{Describe("cannot write the window record", record)};
    ::unlink(record.c_str());
    ::close(fd);
    return error;
  }
  return WindowRegistration(fd, std::move(record));
}

WindowRegistration::WindowRegistration(WindowRegistration&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), record_(std::move(other.record_)) {}

WindowRegistration& WindowRegistration::operator=(WindowRegistration&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    record_ = std::move(other.record_);
  }
  return *this;
}

WindowRegistration::~WindowRegistration() {
  Close();
}

void WindowRegistration::Close() {
  if (fd_ < 0) return;
  // Remove the name first, so no lookup finds an unlocked record of ours and has to clean it.
  ::unlink(record_.c_str());
  ::close(fd_);
  fd_ = -1;
}

bool FindWindow(std::string_view class_name, std::string_view title) {
  fs::path folder = WindowFolder();
  FolderLock folder_lock(folder, LOCK_SH);
  if (!folder_lock.ok()) return false;  // no folder: no window was ever opened
  bool found = false;
  std::error_code ec;
  // Every record is visited, also after a match, so stale ones do not pile up.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& path = it->path();
    if (!path.filename().string().ends_with(kRecordSuffix)) continue;
    if (RecordMatches(path, class_name, title)) found = true;
  }
  return found;
}

}  // namespace platform::windows
