#include "platform/files.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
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
  Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = other.release();
    }
    return *this;
  }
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
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_), identity_(other.identity_) {}

CheckedFile& CheckedFile::operator=(CheckedFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    size_ = other.size_;
    identity_ = other.identity_;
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

namespace {

std::atomic<bool> g_walk_parts{false};

// The folder `below` names beneath the open folder `base`, opened as a handle (O_PATH) without
// following a link in any part nor leaving `base`; -1 with errno set when it cannot be.
int OpenFolderBeneath(int base, const std::string& below) {
  if (!g_walk_parts) {
    open_how how{};
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, base, below.c_str(), &how, sizeof how);
    // A kernel without openat2 (or a sandbox that forbids it) leaves the walk below.
    if (fd >= 0 || (errno != ENOSYS && errno != EPERM)) return static_cast<int>(fd);
  }
  Descriptor at(::fcntl(base, F_DUPFD_CLOEXEC, 0));
  if (at.get() < 0) return -1;
  size_t start = 0;
  while (start < below.size()) {
    size_t end = below.find('/', start);
    if (end == std::string::npos) end = below.size();
    const std::string part = below.substr(start, end - start);
    start = end + 1;
    if (part.empty()) continue;
    if (part == "." || part == "..") {
      errno = EXDEV;  // what openat2 answers for a name that would leave its folder
      return -1;
    }
    // O_NOFOLLOW with O_PATH opens a link itself rather than failing: told by its type.
    Descriptor next(
        ::openat(at.get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (next.get() < 0) return -1;
    struct stat info {};
    if (::fstat(next.get(), &info) != 0) return -1;
    if (!S_ISDIR(info.st_mode)) {
      errno = ELOOP;
      return -1;
    }
    at = std::move(next);
  }
  return at.release();
}

// The folder that holds an entry, open, and the entry's name in it: everything done to the entry
// goes through the open folder, so what its path names later changes nothing. `at` is `owned`, or
// a folder a FolderScope keeps open.
struct Holder {
  Descriptor owned{-1};
  int at = -1;
  std::string name;
};

// The folders the living FolderScopes keep open, the one used last first: a folder path and the
// parts below it, and the descriptor opened beneath it. They serve the one thread whose scopes
// are alive (another thread's names are opened each time). A process-wide record rather than
// thread storage: the browser library that uses it is loaded and unloaded while the program
// runs, and thread storage of an unloaded library is left for the leak checker to trip on.
struct HeldFolder {
  std::string key;
  Descriptor fd{-1};
};
constexpr std::size_t kHeldFolders = 8;
std::mutex g_scopes_mutex;
std::thread::id g_scopes_owner;  // the thread whose scopes are alive
int g_scopes = 0;
std::vector<HeldFolder> g_held;  // touched only by g_scopes_owner

// True when the calling thread's scopes are alive, so it may use g_held.
bool InScope() {
  std::lock_guard lock(g_scopes_mutex);
  return g_scopes > 0 && g_scopes_owner == std::this_thread::get_id();
}

void DropHeldFolders() {
  if (InScope()) g_held.clear();
}

Error NotInside(const fs::path& path) {
  return Error{"cannot open " + path.string() + ": not inside its folder"};
}

// A name from outside: its folder taken as it is, the rest beneath it.
Result<Holder> OpenHolder(const paths::InsidePath& path) {
  const std::optional<std::string> below = path.Below();
  if (!below || below->empty()) return NotInside(path);
  const size_t cut = below->rfind('/');
  Holder holder;
  holder.name = cut == std::string::npos ? *below : below->substr(cut + 1);
  if (holder.name.empty() || holder.name == "." || holder.name == "..") return NotInside(path);
  std::string key;
  const bool scoped = InScope();
  if (scoped) {
    key = path.folder().native();
    key += '\0';
    if (cut != std::string::npos) key.append(*below, 0, cut);
    auto held = std::find_if(g_held.begin(), g_held.end(),
                             [&](const HeldFolder& folder) { return folder.key == key; });
    if (held != g_held.end()) {
      std::rotate(g_held.begin(), held, std::next(held));
      holder.at = g_held.front().fd.get();
      return holder;
    }
  }
  Descriptor base(::open(path.folder().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (base.get() < 0) return SystemError("cannot open the folder of", path);
  if (cut == std::string::npos) {
    holder.owned = std::move(base);
  } else {
    holder.owned = Descriptor(OpenFolderBeneath(base.get(), below->substr(0, cut)));
    if (holder.owned.get() < 0) return SystemError("cannot open the folder of", path);
  }
  holder.at = holder.owned.get();
  if (scoped) {
    if (g_held.size() == kHeldFolders) g_held.pop_back();
    g_held.insert(g_held.begin(), HeldFolder{std::move(key), std::move(holder.owned)});
  }
  return holder;
}

// A program's own file: its folder with every link followed.
Result<Holder> OpenHolder(const fs::path& path) {
  Holder holder;
  holder.name = path.filename().native();
  if (holder.name.empty() || holder.name == "." || holder.name == "..")
    return Error{"cannot open " + path.string() + ": names no file"};
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  holder.owned = Descriptor(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (holder.owned.get() < 0) return SystemError("cannot open the folder of", path);
  holder.at = holder.owned.get();
  return holder;
}

// `plain_reads`: the O_NONBLOCK that the open needs goes again, for whoever streams the file;
// reads of a regular file never wait either way, so a reader of the whole file keeps it.
Result<CheckedFile> OpenIn(const Holder& holder, const fs::path& path, bool plain_reads) {
  // Told first so that a device is never opened at all; told again on the open file because
  // the name may have been replaced in between.
  struct stat info {};
  if (::fstatat(holder.at, holder.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
    return SystemError("cannot open", path);
  if (!S_ISREG(info.st_mode)) return NotRegular(path);
  // O_NONBLOCK: a pipe put in the file's place opens at once instead of waiting for a writer.
  Descriptor fd(
      ::openat(holder.at, holder.name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0) return SystemError("cannot open", path);
  if (::fstat(fd.get(), &info) != 0) return SystemError("cannot stat", path);
  if (!S_ISREG(info.st_mode)) return NotRegular(path);
  if (plain_reads) {
    int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
      return SystemError("cannot prepare", path);
  }
  return CheckedFile(fd.release(), static_cast<std::uint64_t>(std::max<off_t>(info.st_size, 0)),
                     FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                                  static_cast<std::uint64_t>(info.st_ino)});
}

template <typename Path>
Result<CheckedFile> OpenChecked(const Path& path, bool plain_reads = true) {
  auto holder = OpenHolder(path);
  if (!holder) return Error{holder.error()};
  return OpenIn(*holder, path, plain_reads);
}

Result<std::string> ReadWhole(Result<CheckedFile> file, const fs::path& path,
                              std::uint64_t max_bytes) {
  if (!file) return Error{file.error()};
  if (file->size() > max_bytes) return TooLarge(path, max_bytes);
  std::string bytes(static_cast<std::size_t>(file->size()), '\0');
  auto read = file->Read(bytes.data(), bytes.size());
  if (!read) return Error{read.error() + " " + path.string()};
  bytes.resize(*read);
  // A file that grew since it was measured: one byte more than the cap tells.
  if (*read == file->size()) {
    char extra[4096];
    for (;;) {
      std::uint64_t left = max_bytes - bytes.size();
      std::size_t room = left < sizeof extra ? static_cast<std::size_t>(left) + 1 : sizeof extra;
      auto more = file->Read(extra, room);
      if (!more) return Error{more.error() + " " + path.string()};
      if (*more == 0) break;
      if (bytes.size() + *more > max_bytes) return TooLarge(path, max_bytes);
      bytes.append(extra, *more);
    }
  }
  return bytes;
}

// `path` with every link among its existing parts followed; `path` itself when that fails, so
// the open reports why.
fs::path Followed(const fs::path& path) {
  std::error_code ec;
  fs::path real = fs::weakly_canonical(path, ec);
  return ec ? path : real;
}

// A new file of a name no one else picks, made in `folder` for `name`'s replacement; its name
// in `temp`.
Descriptor CreateTemporary(int folder, const std::string& name, std::string& temp) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char random[6];
    if (::getrandom(random, sizeof random, 0) != sizeof random) break;
    temp = "." + name + ".";
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (unsigned char c : random) temp += kLetters[c % (sizeof kLetters - 1)];
    Descriptor fd(
        ::openat(folder, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.get() >= 0 || errno != EEXIST) return fd;
  }
  return Descriptor(-1);
}

Status WriteIn(const Holder& holder, const fs::path& path, std::string_view bytes, fs::perms mode,
               Durability durability) {
  std::string temp;
  Descriptor fd = CreateTemporary(holder.at, holder.name, temp);
  if (fd.get() < 0) return SystemError("cannot create a temporary file for", path);
  auto fail = [&](std::string_view what) {
    Error error = SystemError(what, path);
    ::unlinkat(holder.at, temp.c_str(), 0);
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
  if (::renameat(holder.at, temp.c_str(), holder.at, holder.name.c_str()) != 0)
    return fail("cannot replace");
  return Ok();
}

template <typename Path>
Status WriteAtomic(const Path& path, std::string_view bytes, fs::perms mode,
                   Durability durability) {
  auto holder = OpenHolder(path);
  if (!holder) return Error{holder.error()};
  return WriteIn(*holder, path, bytes, mode, durability);
}

template <typename Path>
Status Append(const Path& path, std::string_view bytes, fs::perms mode, int follow) {
  auto holder = OpenHolder(path);
  if (!holder) return Error{holder.error()};
  // The mode is given at creation, so the file is never readable by others, not even briefly.
  // O_NONBLOCK: a pipe in the file's place is refused at once (no reader) or below, never waited
  // on.
  Descriptor fd(::openat(holder->at, holder->name.c_str(),
                         O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC | follow,
                         static_cast<mode_t>(mode)));
  if (fd.get() < 0) return SystemError("cannot open", path);
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return SystemError("cannot stat", path);
  if (!S_ISREG(info.st_mode)) return NotRegular(path);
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

template <typename Path>
Status StampTimes(const Path& path, std::int64_t seconds, int follow) {
  auto holder = OpenHolder(path);
  if (!holder) return Error{holder.error()};
  struct timespec times[2];
  times[0].tv_sec = static_cast<time_t>(seconds);
  times[0].tv_nsec = 0;
  times[1] = times[0];
  if (::utimensat(holder->at, holder->name.c_str(), times, follow) != 0)
    return SystemError("cannot stamp", path);
  return Ok();
}

}  // namespace

FolderScope::FolderScope() {
  std::lock_guard lock(g_scopes_mutex);
  if (g_scopes > 0 && g_scopes_owner != std::this_thread::get_id()) return;  // another's
  g_scopes_owner = std::this_thread::get_id();
  ++g_scopes;
  counted_ = true;
}

FolderScope::~FolderScope() {
  if (!counted_) return;
  std::lock_guard lock(g_scopes_mutex);
  if (--g_scopes == 0) g_held.clear();
}

bool SetWalkPartsForTesting(bool walk) {
  return g_walk_parts.exchange(walk);
}

bool IsRegularFile(const paths::InsidePath& path) {
  auto holder = OpenHolder(path);
  struct stat info {};
  return holder && ::fstatat(holder->at, holder->name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISREG(info.st_mode);
}

Result<CheckedFile> OpenCheckedFile(const paths::InsidePath& checked) {
  return OpenChecked(checked);
}

Result<std::string> ReadCheckedFile(const paths::InsidePath& checked, std::uint64_t max_bytes,
                                    const std::function<bool(const FileIdentity&)>& may_read) {
  auto file = OpenChecked(checked, false);
  if (file && may_read && !may_read(file->identity()))
    return Error{"not read " + checked.string() + ": refused"};
  return ReadWhole(std::move(file), checked, max_bytes);
}

Result<CheckedFile> OpenRegularFile(const fs::path& path) {
  return OpenChecked(Followed(path));
}

Result<std::string> ReadRegularFile(const fs::path& path, std::uint64_t max_bytes) {
  const fs::path followed = Followed(path);
  return ReadWhole(OpenChecked(followed, false), followed, max_bytes);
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
  return WriteAtomic(path, bytes, mode, durability);
}

Status WriteFileAtomic(const paths::InsidePath& path, std::string_view bytes, fs::perms mode,
                       Durability durability) {
  return WriteAtomic(path, bytes, mode, durability);
}

Status AppendFile(const fs::path& path, std::string_view bytes, fs::perms mode) {
  return Append(path, bytes, mode, 0);
}

Status AppendFile(const paths::InsidePath& path, std::string_view bytes, fs::perms mode) {
  return Append(path, bytes, mode, O_NOFOLLOW);
}

Status Rename(const paths::InsidePath& from, const paths::InsidePath& to) {
  auto source = OpenHolder(from);
  if (!source) return Error{source.error()};
  auto target = OpenHolder(to);
  if (!target) return Error{target.error()};
  const bool renamed = paths::RenameKnown(from, to, [&] {
    return ::renameat(source->at, source->name.c_str(), target->at, target->name.c_str()) == 0;
  });
  if (!renamed) return SystemError("cannot rename " + from.string() + " to", to);
  // A folder renamed is no longer where a kept one was found.
  DropHeldFolders();
  return Ok();
}

Status RemoveEntry(const paths::InsidePath& path) {
  auto holder = OpenHolder(path);
  if (!holder) return Error{holder.error()};
  // A folder is told by the removal itself, which refuses it as one.
  if (::unlinkat(holder->at, holder->name.c_str(), 0) == 0) return Ok();
  if (errno != EISDIR) return SystemError("cannot remove", path);
  const bool removed = ::unlinkat(holder->at, holder->name.c_str(), AT_REMOVEDIR) == 0;
  const int error = errno;
  // The folders kept open may have lain in it (the holder's among them, so only now): what is made
  // there later is another folder.
  DropHeldFolders();
  errno = error;
  if (!removed) return SystemError("cannot remove", path);
  return Ok();
}

Status MakeFolder(const paths::InsidePath& path) {
  auto holder = OpenHolder(path);
  if (!holder) return Error{holder.error()};
  if (::mkdirat(holder->at, holder->name.c_str(), 0777) == 0) return Ok();
  const int made_error = errno;
  struct stat info {};
  if (made_error == EEXIST &&
      ::fstatat(holder->at, holder->name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISDIR(info.st_mode)) {
    return Ok();
  }
  errno = made_error;
  return SystemError("cannot make the folder", path);
}

Status SetFileTimes(const fs::path& path, std::int64_t seconds) {
  return StampTimes(path, seconds, 0);
}

Status SetFileTimes(const paths::InsidePath& path, std::int64_t seconds) {
  return StampTimes(path, seconds, AT_SYMLINK_NOFOLLOW);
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
