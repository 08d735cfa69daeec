/*
 * Copies files so that they survive a crash, and clears up what interrupted writes left.
 * CopyBeside has CopyFlushed fill a temporary next to the target, renames it into place and then
 * flushes the folder. Its temporaries have a name form that TargetOf recognises, so
 * RemoveTemporariesBeside can find one left by a kill. The copy functions return 0 or an errno
 * value.
 */
#include "installer/install/temporaries.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <set>
#include <string>

#include "outside/unrar/partial_output.h"

namespace installer::install {

namespace {

namespace fs = std::filesystem;

// The random part of a whole-file write's temporary name (mkstemp's "XXXXXX").
constexpr std::size_t kTemporaryTail = 6;

// Folds ASCII letters only; other bytes stay as they are, whatever the locale.
std::string Folded(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The name of the target a temporary `name` stands in for, or empty for any other name.
std::string TargetOf(const std::string& name) {
  if (name.size() < 2 + kTemporaryTail || name[0] != '.') return {};
  const std::string_view partial = ".partial-";
  const std::size_t tail = name.size() - unrar::kPartialOutputTail;
  // ".a.pak.partial-Ab12Cd" gives "a.pak". The length test comes first, so the subtractions can't
  // wrap and the target name is never empty.
  if (name.size() > partial.size() + unrar::kPartialOutputTail + 1 &&
      name.compare(tail - partial.size(), partial.size(), partial) == 0) {
    return name.substr(1, tail - partial.size() - 1);
  }
  // ".install.log.Xy12Zw" has 19 characters, so the dot must be at 12, and the 11 characters from
  // 1 are "install.log".
  const std::size_t dot = name.size() - kTemporaryTail - 1;
  if (name[dot] != '.' || dot < 2) return {};
  return name.substr(1, dot - 1);
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // Closes early so that the caller sees the result; the -1 keeps the destructor from closing the
  // number again.
  int Close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

}  // namespace

void FlushFolder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

int CopyFlushed(const fs::path& from, const fs::path& to) {
  struct stat info {};
  if (::lstat(from.c_str(), &info) != 0) return errno;
  ::unlink(to.c_str());
  // A link is copied as a link, with its target text unchanged; the mode and times are not carried
  // over.
  if (S_ISLNK(info.st_mode)) {
    std::string target(static_cast<std::size_t>(info.st_size) + 1, '\0');
    const ssize_t n = ::readlink(from.c_str(), target.data(), target.size());
    if (n < 0) return errno;
    target.resize(static_cast<std::size_t>(n));
    return ::symlink(target.c_str(), to.c_str()) == 0 ? 0 : errno;
  }
  // Refused before the open, which could block on a pipe.
  if (!S_ISREG(info.st_mode)) return EINVAL;
  Descriptor in(::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (in.get() < 0) return errno;
  // O_EXCL makes the open fail if something has appeared at `to` since the unlink. Mode 0600 keeps
  // the contents from other users until the real mode is set.
  Descriptor out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (out.get() < 0) return errno;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(in.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) break;
    // A write may take fewer bytes than asked, so the rest is offered again.
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(out.get(), buffer + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return errno;
      done += w;
    }
  }
  const struct timespec times[2] = {info.st_atim, info.st_mtim};
  if (::fchmod(out.get(), info.st_mode & 07777) != 0) return errno;
  // Set after the last write, which would change the modification time, and before the fsync, so
  // that the flush covers mode and times too.
  if (::futimens(out.get(), times) != 0) return errno;
  if (::fsync(out.get()) != 0) return errno;
  if (out.Close() != 0) return errno;
  return 0;
}

int CopyBeside(const fs::path& from, const fs::path& to) {
  // The temporary is in the target's own folder because a rename can't cross file systems.
  std::string temp = (to.parent_path() / ("." + to.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return errno;
  ::close(fd);
  int error = CopyFlushed(from, temp);
  if (error == 0 && ::rename(temp.c_str(), to.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temp.c_str());
    return error;
  }
  FlushFolder(to.parent_path());
  return 0;
}

void RemoveTemporariesBeside(const std::vector<fs::path>& paths) {
  std::map<fs::path, std::set<std::string>> names_by_folder;
  for (const fs::path& path : paths) {
    names_by_folder[path.parent_path()].insert(Folded(path.filename().string()));
  }
  for (const auto& [folder, names] : names_by_folder) {
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
      const std::string target = TargetOf(it->path().filename().string());
      // Only temporaries of the given paths go; others in the same folder stay.
      if (target.empty() || !names.contains(Folded(target))) continue;
      std::error_code kind_error;
      if (it->is_regular_file(kind_error) && !it->is_symlink(kind_error)) {
        ::unlink(it->path().c_str());
      }
    }
  }
}

}  // namespace installer::install
