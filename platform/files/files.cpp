#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace platform::files {
namespace {

Error SystemError(std::string_view what, const fs::path& path) {
  return Error{std::string(what) + " " + path.string() + ": " + std::strerror(errno)};
}

// Closes a descriptor on every path out of a function.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

Error NotRegular(const fs::path& path) {
  return Error{"cannot open " + path.string() + ": not a regular file"};
}

Error TooLarge(const fs::path& path, std::uint64_t max_bytes) {
  return Error{"cannot read " + path.string() + ": larger than " + std::to_string(max_bytes) +
               " bytes"};
}

}  // namespace

CheckedFile::~CheckedFile() {
  if (fd_ >= 0) ::close(fd_);
}

CheckedFile::CheckedFile(CheckedFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_) {}

CheckedFile& CheckedFile::operator=(CheckedFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    size_ = other.size_;
  }
  return *this;
}

Result<std::size_t> CheckedFile::Read(void* buffer, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    ssize_t n = ::read(fd_, static_cast<char*>(buffer) + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Error{std::string("cannot read: ") + std::strerror(errno)};
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

int CheckedFile::Release() {
  return std::exchange(fd_, -1);
}

bool IsRegularFile(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

Result<CheckedFile> OpenCheckedFile(const fs::path& checked) {
  // Told first so that a device is never opened at all; told again on the open file because
  // the name may have been replaced in between.
  struct stat info {};
  if (::lstat(checked.c_str(), &info) != 0) return SystemError("cannot open", checked);
  if (!S_ISREG(info.st_mode)) return NotRegular(checked);
  // O_NONBLOCK: a pipe put in the file's place opens at once instead of waiting for a writer.
  Descriptor fd(::open(checked.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0) return SystemError("cannot open", checked);
  if (::fstat(fd.get(), &info) != 0) return SystemError("cannot stat", checked);
  if (!S_ISREG(info.st_mode)) return NotRegular(checked);
  // Reads of a regular file never wait; the flag goes so that whoever streams it sees plain reads.
  int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
    return SystemError("cannot prepare", checked);
  return CheckedFile(fd.release(), static_cast<std::uint64_t>(std::max<off_t>(info.st_size, 0)));
}

Result<std::string> ReadCheckedFile(const fs::path& checked, std::uint64_t max_bytes) {
  auto file = OpenCheckedFile(checked);
  if (!file) return Error{file.error()};
  if (file->size() > max_bytes) return TooLarge(checked, max_bytes);
  std::string bytes(static_cast<std::size_t>(file->size()), '\0');
  auto read = file->Read(bytes.data(), bytes.size());
  if (!read) return Error{read.error() + " " + checked.string()};
  bytes.resize(*read);
  // A file that grew since it was measured: one byte more than the cap tells.
  if (*read == file->size()) {
    char extra[4096];
    for (;;) {
      std::uint64_t left = max_bytes - bytes.size();
      std::size_t room = left < sizeof extra ? static_cast<std::size_t>(left) + 1 : sizeof extra;
      auto more = file->Read(extra, room);
      if (!more) return Error{more.error() + " " + checked.string()};
      if (*more == 0) break;
      if (bytes.size() + *more > max_bytes) return TooLarge(checked, max_bytes);
      bytes.append(extra, *more);
    }
  }
  return bytes;
}

namespace {

// `path` with every link among its existing parts followed; `path` itself when that fails, so
// the open reports why.
fs::path Followed(const fs::path& path) {
  std::error_code ec;
  fs::path real = fs::weakly_canonical(path, ec);
  return ec ? path : real;
}

}  // namespace

Result<CheckedFile> OpenRegularFile(const fs::path& path) {
  return OpenCheckedFile(Followed(path));
}

Result<std::string> ReadRegularFile(const fs::path& path, std::uint64_t max_bytes) {
  return ReadCheckedFile(Followed(path), max_bytes);
}

Result<std::string> ReadFile(const fs::path& path) {
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return SystemError("cannot open", path);
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return SystemError("cannot stat", path);
  if (S_ISDIR(info.st_mode)) return Error{"cannot read " + path.string() + ": it is a folder"};
  std::string bytes;
  bytes.reserve(static_cast<size_t>(std::max<off_t>(info.st_size, 0)));
  char chunk[65536];
  for (;;) {
    ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return SystemError("cannot read", path);
    if (n == 0) break;
    bytes.append(chunk, static_cast<size_t>(n));
  }
  return bytes;
}

Status WriteFileAtomic(const fs::path& path, std::string_view bytes, fs::perms mode,
                       Durability durability) {
  fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  std::string temp = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
  Descriptor fd(::mkstemp(temp.data()));
  if (fd.get() < 0) return SystemError("cannot create a temporary file for", path);
  auto fail = [&](std::string_view what) {
    Error error = SystemError(what, path);
    ::unlink(temp.c_str());
    return error;
  };
  if (::fchmod(fd.get(), static_cast<mode_t>(mode)) != 0) return fail("cannot set the mode of");
  size_t written = 0;
  while (written < bytes.size()) {
    ssize_t n = ::write(fd.get(), bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail("cannot write");
    written += static_cast<size_t>(n);
  }
  if (durability == Durability::kFlushed && ::fsync(fd.get()) != 0) return fail("cannot flush");
  if (::close(fd.release()) != 0) return fail("cannot close");
  if (::rename(temp.c_str(), path.c_str()) != 0) return fail("cannot replace");
  return Ok();
}

Status AppendFile(const fs::path& path, std::string_view bytes, fs::perms mode) {
  // The mode is given at creation, so the file is never readable by others, not even briefly.
  Descriptor fd(
      ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, static_cast<mode_t>(mode)));
  if (fd.get() < 0) return SystemError("cannot open", path);
  size_t written = 0;
  while (written < bytes.size()) {
    ssize_t n = ::write(fd.get(), bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return SystemError("cannot append to", path);
    written += static_cast<size_t>(n);
  }
  if (::close(fd.release()) != 0) return SystemError("cannot close", path);
  return Ok();
}

Status SetFileTimes(const fs::path& path, std::int64_t seconds) {
  struct timespec times[2];
  times[0].tv_sec = static_cast<time_t>(seconds);
  times[0].tv_nsec = 0;
  times[1] = times[0];
  if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) return SystemError("cannot stamp", path);
  return Ok();
}

Result<std::vector<std::string>> ListDirectory(const fs::path& folder) {
  std::error_code ec;
  std::vector<std::string> names;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  if (ec) return Error{"cannot list " + folder.string() + ": " + ec.message()};
  std::sort(names.begin(), names.end());
  return names;
}

Result<std::uint64_t> FreeDiskSpace(const fs::path& path) {
  struct statvfs info {};
  if (::statvfs(path.c_str(), &info) != 0) return SystemError("cannot query free space of", path);
  return static_cast<std::uint64_t>(info.f_bavail) * static_cast<std::uint64_t>(info.f_frsize);
}

}  // namespace platform::files
