// A test-only library, preloaded (LD_PRELOAD) into the real programs a test runs, that makes the
// file system fail the way a machine does: a kill at the Nth change to the file system, a disk
// that fills up, a folder that lies on another file system, and a file that cannot be removed.
// Nothing of the system links it or knows of it; the settings come from the environment the test
// gives the programs (see fs_faults.h).
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdint>

namespace {

// Lives in a file that each process maps, so the counters go on across processes. They are changed
// only by atomic operations, because several processes may count at once.
struct Shared {
  std::uint64_t changes;  // changes made so far, by every process of the run
  std::uint64_t written;  // bytes written below the full disk's folder
};

// An empty prefix or suffix switches its fault off, which is why the arrays start zeroed.
struct Settings {
  Shared* shared = nullptr;
  std::uint64_t kill_at = 0;  // 0: never
  char full_prefix[PATH_MAX] = {};
  std::uint64_t full_bytes = 0;
  char other_prefix[PATH_MAX] = {};
  char deny_suffix[PATH_MAX] = {};
};

// Filled once by ReadSettings and only read after g_state reaches 2.
Settings g;
std::atomic<int> g_state{0};  // 0 not read, 1 reading, 2 ready
// Descriptors from this number on are not tracked, so the disk limit does not apply to them.
constexpr int kMaxFd = 65536;
// True for descriptors opened for writing below the full folder: write calls get a number and no
// path, so the answer is stored at open time.
std::atomic<bool> g_full_fd[kMaxFd];

template <class Fn>
Fn Real(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

// The first caller moves the state from 0 to 1 and reads the environment; others that arrive
// meanwhile spin until it is 2, so none sees half-filled settings.
void ReadSettings() {
  int expected = 0;
  if (!g_state.compare_exchange_strong(expected, 1)) {
    while (g_state.load() != 2) {
    }
    return;
  }
  if (const char* state = getenv("CASTELLAN_FAULT_STATE")) {
    static auto real_open = Real<int (*)(const char*, int, ...)>("open");
    const int fd = real_open(state, O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
      void* map = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
      // If the file can't be opened or mapped, shared stays null, and then neither kills nor the
      // disk limit take effect.
      if (map != MAP_FAILED) g.shared = static_cast<Shared*>(map);
      close(fd);
    }
  }
  if (const char* at = getenv("CASTELLAN_FAULT_KILL_AT")) g.kill_at = strtoull(at, nullptr, 10);
  if (const char* full = getenv("CASTELLAN_FAULT_FULL")) {
    // "<folder>=<bytes>"
    const char* eq = strrchr(full, '=');
    // The last "=" separates the parts, so a folder may contain one: "/tmp/a=b=4096" gives
    // "/tmp/a=b" and 4096. The strict size test leaves at least one zero byte to end the copied
    // text.
    if (eq && static_cast<size_t>(eq - full) < sizeof g.full_prefix) {
      memcpy(g.full_prefix, full, static_cast<size_t>(eq - full));
      g.full_bytes = strtoull(eq + 1, nullptr, 10);
    }
  }
  if (const char* other = getenv("CASTELLAN_FAULT_OTHER_FS")) {
    snprintf(g.other_prefix, sizeof g.other_prefix, "%s", other);
  }
  if (const char* deny = getenv("CASTELLAN_FAULT_DENY")) {
    snprintf(g.deny_suffix, sizeof g.deny_suffix, "%s", deny);
  }
  // Must come last, since it releases the threads waiting above.
  g_state.store(2);
}

// One change to the file system is about to be made: the run ends here when it is the one.
void Change() {
  ReadSettings();
  if (!g.shared) return;
  // Each change gets its own number across all processes, so exactly one caller can match kill_at.
  const std::uint64_t n = __atomic_add_fetch(&g.shared->changes, 1, __ATOMIC_SEQ_CST);
  // SIGKILL can't be caught, so no cleanup runs. Callers count before they act: with kill_at 3,
  // two changes were attempted and the third is never made. Only the process that reaches the
  // number dies.
  if (g.kill_at != 0 && n == g.kill_at) kill(getpid(), SIGKILL);
}

// Room for a folder and a name of PATH_MAX each.
constexpr size_t kLong = 2 * PATH_MAX + 2;

// `path` made absolute against `dirfd` (or the current folder), without resolving links.
void Absolute(int dirfd, const char* path, char* out) {
  // A null path becomes an empty text, which matches no prefix.
  if (!path) {
    out[0] = 0;
    return;
  }
  if (path[0] == '/') {
    snprintf(out, kLong, "%s", path);
    return;
  }
  char base[PATH_MAX] = {};
  if (dirfd == AT_FDCWD) {
    if (!getcwd(base, sizeof base)) base[0] = 0;
  } else {
    // Linux shows each open descriptor as a link to its file, which gives the folder's path back
    // from dirfd.
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
    // readlink writes no ending zero, so one byte is held back for it; on failure n is -1 and the
    // base becomes empty.
    const ssize_t n = readlink(link, base, sizeof base - 1);
    base[n > 0 ? n : 0] = 0;
  }
  snprintf(out, kLong, "%s/%s", base, path);
}

// The character after the prefix must be "/" or the end, so "/r/full" covers "/r/full/x" but not
// "/r/fuller". The prefix has to be given without a trailing slash, because that slash would take
// the place of the one tested here.
bool Below(const char* path, const char* prefix) {
  const size_t n = strlen(prefix);
  return n != 0 && strncmp(path, prefix, n) == 0 && (path[n] == '/' || path[n] == 0);
}

bool InFull(int dirfd, const char* path) {
  ReadSettings();
  if (!g.full_prefix[0]) return false;
  char absolute[kLong];
  Absolute(dirfd, path, absolute);
  return Below(absolute, g.full_prefix);
}

// Stores false as well as true, because descriptor numbers are reused and an old mark must not
// stick to a new file. A failed open is left alone, which also keeps its errno.
void NoteOpened(int fd, int dirfd, const char* path) {
  if (fd >= 0 && fd < kMaxFd) g_full_fd[fd] = InFull(dirfd, path);
}

// How many of `count` bytes may still go to `fd`; 0 with ENOSPC set when none.
size_t Allowed(int fd, size_t count) {
  ReadSettings();
  if (fd < 0 || fd >= kMaxFd || !g_full_fd[fd] || !g.shared || count == 0) return count;
  // The whole request is added in one atomic step, so two processes can't be granted the same
  // room. With a limit of 100, 90 used and 20 requested, 10 bytes are granted, the counter goes to
  // 110 and the next request fails.
  const std::uint64_t before = __atomic_fetch_add(&g.shared->written, count, __ATOMIC_SEQ_CST);
  if (before >= g.full_bytes) {
    errno = ENOSPC;
    return 0;
  }
  // before is below full_bytes here, so the subtraction can't wrap.
  return static_cast<size_t>(std::min<std::uint64_t>(count, g.full_bytes - before));
}

// Compares only the end of the path: "map.dat" also matches "bigmap.dat", so a suffix starting
// with "/" is needed to pin down a whole name.
bool Denied(int dirfd, const char* path) {
  ReadSettings();
  if (!g.deny_suffix[0] || !path) return false;
  char absolute[kLong];
  Absolute(dirfd, path, absolute);
  const size_t n = strlen(absolute), m = strlen(g.deny_suffix);
  return n >= m && strcmp(absolute + n - m, g.deny_suffix) == 0;
}

bool CrossesFileSystems(int from_dir, const char* from, int to_dir, const char* to) {
  ReadSettings();
  if (!g.other_prefix[0]) return false;
  char a[kLong], b[kLong];
  Absolute(from_dir, from, a);
  Absolute(to_dir, to, b);
  // True when exactly one end lies below the folder; moves that stay inside it or entirely outside
  // go through.
  return Below(a, g.other_prefix) != Below(b, g.other_prefix);
}

bool Writes(int flags) {
  return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0;
}

// "+" catches "r+", which can write although it has neither "w" nor "a".
bool WritesMode(const char* mode) {
  return mode && (strchr(mode, 'w') || strchr(mode, 'a') || strchr(mode, '+'));
}

mode_t ModeArg(int flags, va_list args) {
  return (flags & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

int OpenAt(int dirfd, const char* path, int flags, mode_t mode) {
  if (Writes(flags)) Change();
  static auto real = Real<int (*)(int, const char*, int, ...)>("openat");
  const int fd = real(dirfd, path, flags, mode);
  if (Writes(flags)) NoteOpened(fd, dirfd, path);
  return fd;
}

}  // namespace

// Built with hidden visibility like every library here: these must be seen to stand in.
#pragma GCC visibility push(default)
extern "C" {

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeArg(flags, args);
  va_end(args);
  return OpenAt(AT_FDCWD, path, flags, mode);
}
int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeArg(flags, args);
  va_end(args);
  return OpenAt(AT_FDCWD, path, flags, mode);
}
int openat(int dirfd, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeArg(flags, args);
  va_end(args);
  return OpenAt(dirfd, path, flags, mode);
}
int openat64(int dirfd, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeArg(flags, args);
  va_end(args);
  return OpenAt(dirfd, path, flags, mode);
}
int __open_2(const char* path, int flags) {
  return OpenAt(AT_FDCWD, path, flags, 0);
}
int __open64_2(const char* path, int flags) {
  return OpenAt(AT_FDCWD, path, flags, 0);
}
int __openat_2(int dirfd, const char* path, int flags) {
  return OpenAt(dirfd, path, flags, 0);
}
int creat(const char* path, mode_t mode) {
  return OpenAt(AT_FDCWD, path, O_CREAT | O_WRONLY | O_TRUNC, mode);
}
int creat64(const char* path, mode_t mode) {
  return OpenAt(AT_FDCWD, path, O_CREAT | O_WRONLY | O_TRUNC, mode);
}

FILE* fopen(const char* path, const char* mode) {
  if (WritesMode(mode)) Change();
  static auto real = Real<FILE* (*)(const char*, const char*)>("fopen");
  FILE* file = real(path, mode);
  if (file && WritesMode(mode)) NoteOpened(fileno(file), AT_FDCWD, path);
  return file;
}
FILE* fopen64(const char* path, const char* mode) {
  if (WritesMode(mode)) Change();
  static auto real = Real<FILE* (*)(const char*, const char*)>("fopen64");
  FILE* file = real(path, mode);
  if (file && WritesMode(mode)) NoteOpened(fileno(file), AT_FDCWD, path);
  return file;
}

// The real call replaces the X characters in name, so the note taken afterwards sees the final
// path.
int mkstemp(char* name) {
  Change();
  static auto real = Real<int (*)(char*)>("mkstemp");
  const int fd = real(name);
  NoteOpened(fd, AT_FDCWD, name);
  return fd;
}
int mkstemp64(char* name) {
  return mkstemp(name);
}
int mkostemp(char* name, int flags) {
  Change();
  static auto real = Real<int (*)(char*, int)>("mkostemp");
  const int fd = real(name, flags);
  NoteOpened(fd, AT_FDCWD, name);
  return fd;
}
int mkstemps(char* name, int suffix) {
  Change();
  static auto real = Real<int (*)(char*, int)>("mkstemps");
  const int fd = real(name, suffix);
  NoteOpened(fd, AT_FDCWD, name);
  return fd;
}
char* mkdtemp(char* name) {
  Change();
  static auto real = Real<char* (*)(char*)>("mkdtemp");
  return real(name);
}

int close(int fd) {
  // Cleared before the real close: once the number is free, another thread may receive it, and
  // clearing later would wipe that thread's mark.
  if (fd >= 0 && fd < kMaxFd) g_full_fd[fd] = false;
  static auto real = Real<int (*)(int)>("close");
  return real(fd);
}

// Near the limit the caller gets a short write first and ENOSPC on the next try, as on a disk that
// fills up. Plain writes are not counted as changes, so a kill can't be aimed at one.
ssize_t write(int fd, const void* buffer, size_t count) {
  const size_t allowed = Allowed(fd, count);
  if (count != 0 && allowed == 0) return -1;
  static auto real = Real<ssize_t (*)(int, const void*, size_t)>("write");
  return real(fd, buffer, allowed);
}
// The limit counts bytes handed over, so rewriting the same offset uses up room again.
ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
  const size_t allowed = Allowed(fd, count);
  if (count != 0 && allowed == 0) return -1;
  static auto real = Real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  return real(fd, buffer, allowed, offset);
}
ssize_t pwrite64(int fd, const void* buffer, size_t count, off_t offset) {
  return pwrite(fd, buffer, count, offset);
}
ssize_t writev(int fd, const struct iovec* vectors, int count) {
  size_t total = 0;
  for (int i = 0; i < count; ++i) total += vectors[i].iov_len;
  const size_t allowed = Allowed(fd, total);
  // All or nothing, since a partial write would mean cutting the vectors. Allowed sets errno only
  // when nothing is left, so it is set here for the partial case too.
  if (total != 0 && allowed < total) {
    errno = ENOSPC;
    return -1;
  }
  static auto real = Real<ssize_t (*)(int, const struct iovec*, int)>("writev");
  return real(fd, vectors, count);
}
ssize_t sendfile(int out, int in, off_t* offset, size_t count) {
  // Unlike write, a copy made by the kernel is one counted change, so a kill can land just before
  // it.
  Change();
  const size_t allowed = Allowed(out, count);
  if (count != 0 && allowed == 0) return -1;
  static auto real = Real<ssize_t (*)(int, int, off_t*, size_t)>("sendfile");
  return real(out, in, offset, allowed);
}
ssize_t sendfile64(int out, int in, off_t* offset, size_t count) {
  return sendfile(out, in, offset, count);
}
ssize_t copy_file_range(int in, off_t* in_offset, int out, off_t* out_offset, size_t count,
                        unsigned flags) {
  Change();
  // The limit follows the file being written; where the bytes come from plays no part.
  const size_t allowed = Allowed(out, count);
  if (count != 0 && allowed == 0) return -1;
  static auto real =
      Real<ssize_t (*)(int, off_t*, int, off_t*, size_t, unsigned)>("copy_file_range");
  return real(in, in_offset, out, out_offset, allowed, flags);
}

int rename(const char* from, const char* to) {
  Change();
  // The change is already counted, so a refused call also moves the number towards kill_at. Only
  // the source is tested, since that is the name a rename removes. The comma sets errno and then
  // returns -1.
  if (Denied(AT_FDCWD, from)) return errno = EACCES, -1;
  // EXDEV is what a rename between two mounts reports, so the program has to take its copying
  // path.
  if (CrossesFileSystems(AT_FDCWD, from, AT_FDCWD, to)) return errno = EXDEV, -1;
  static auto real = Real<int (*)(const char*, const char*)>("rename");
  return real(from, to);
}
int renameat(int from_dir, const char* from, int to_dir, const char* to) {
  Change();
  if (Denied(from_dir, from)) return errno = EACCES, -1;
  if (CrossesFileSystems(from_dir, from, to_dir, to)) return errno = EXDEV, -1;
  static auto real = Real<int (*)(int, const char*, int, const char*)>("renameat");
  return real(from_dir, from, to_dir, to);
}
int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned flags) {
  Change();
  if (Denied(from_dir, from)) return errno = EACCES, -1;
  if (CrossesFileSystems(from_dir, from, to_dir, to)) return errno = EXDEV, -1;
  static auto real = Real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
  return real(from_dir, from, to_dir, to, flags);
}
// No denial test: a hard link adds a name and removes none. Links can't span file systems, so that
// test stays.
int link(const char* from, const char* to) {
  Change();
  if (CrossesFileSystems(AT_FDCWD, from, AT_FDCWD, to)) return errno = EXDEV, -1;
  static auto real = Real<int (*)(const char*, const char*)>("link");
  return real(from, to);
}
int linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) {
  Change();
  if (CrossesFileSystems(from_dir, from, to_dir, to)) return errno = EXDEV, -1;
  static auto real = Real<int (*)(int, const char*, int, const char*, int)>("linkat");
  return real(from_dir, from, to_dir, to, flags);
}
// A symbolic link may point to another file system, so it is only counted.
int symlink(const char* target, const char* path) {
  Change();
  static auto real = Real<int (*)(const char*, const char*)>("symlink");
  return real(target, path);
}
int symlinkat(const char* target, int dirfd, const char* path) {
  Change();
  static auto real = Real<int (*)(const char*, int, const char*)>("symlinkat");
  return real(target, dirfd, path);
}
int unlink(const char* path) {
  Change();
  if (Denied(AT_FDCWD, path)) return errno = EACCES, -1;
  static auto real = Real<int (*)(const char*)>("unlink");
  return real(path);
}
int unlinkat(int dirfd, const char* path, int flags) {
  Change();
  // This call can remove folders as well, so the denial may hit a folder here, while rmdir below
  // is never denied.
  if (Denied(dirfd, path)) return errno = EACCES, -1;
  static auto real = Real<int (*)(int, const char*, int)>("unlinkat");
  return real(dirfd, path, flags);
}
int remove(const char* path) {
  // Counted here as one change, whether the path is a file or a folder.
  Change();
  if (Denied(AT_FDCWD, path)) return errno = EACCES, -1;
  static auto real = Real<int (*)(const char*)>("remove");
  return real(path);
}
int rmdir(const char* path) {
  Change();
  static auto real = Real<int (*)(const char*)>("rmdir");
  return real(path);
}
int mkdir(const char* path, mode_t mode) {
  Change();
  static auto real = Real<int (*)(const char*, mode_t)>("mkdir");
  return real(path, mode);
}
int mkdirat(int dirfd, const char* path, mode_t mode) {
  Change();
  static auto real = Real<int (*)(int, const char*, mode_t)>("mkdirat");
  return real(dirfd, path, mode);
}
// Flushing counts as a change, so a run can be killed between writing a file and making it
// durable.
int fsync(int fd) {
  Change();
  static auto real = Real<int (*)(int)>("fsync");
  return real(fd);
}
int fdatasync(int fd) {
  Change();
  static auto real = Real<int (*)(int)>("fdatasync");
  return real(fd);
}
// Setting a length is counted but uses none of the full disk's bytes.
int ftruncate(int fd, off_t length) {
  Change();
  static auto real = Real<int (*)(int, off_t)>("ftruncate");
  return real(fd, length);
}
int ftruncate64(int fd, off_t length) {
  return ftruncate(fd, length);
}
int chmod(const char* path, mode_t mode) {
  Change();
  static auto real = Real<int (*)(const char*, mode_t)>("chmod");
  return real(path, mode);
}
int fchmod(int fd, mode_t mode) {
  Change();
  static auto real = Real<int (*)(int, mode_t)>("fchmod");
  return real(fd, mode);
}
int fchmodat(int dirfd, const char* path, mode_t mode, int flags) {
  Change();
  static auto real = Real<int (*)(int, const char*, mode_t, int)>("fchmodat");
  return real(dirfd, path, mode, flags);
}

// The full disk shows as small as it is.
int statvfs(const char* path, struct statvfs* info) {
  static auto real = Real<int (*)(const char*, struct statvfs*)>("statvfs");
  const int result = real(path, info);
  // Adjusts only a successful answer for a path below the full folder; the test of f_frsize guards
  // the division.
  if (result == 0 && InFull(AT_FDCWD, path) && g.shared && info->f_frsize != 0) {
    const std::uint64_t used = __atomic_load_n(&g.shared->written, __ATOMIC_SEQ_CST);
    // written can exceed the limit because refused bytes are counted too; without this test the
    // unsigned difference would wrap to a huge amount of free space.
    const std::uint64_t left = used >= g.full_bytes ? 0 : g.full_bytes - used;
    // Whole blocks, rounded down: 10000 bytes left with 4096-byte blocks show as 2.
    info->f_bavail = info->f_bfree = left / info->f_frsize;
  }
  return result;
}

}  // extern "C"
#pragma GCC visibility pop
