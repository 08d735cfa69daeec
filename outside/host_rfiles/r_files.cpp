#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <filesystem>

#include "outside/host_rfiles/host_rfiles.h"
#include "platform/files.h"
#include "platform/paths.h"

#define HOST_RFILES_API __attribute__((visibility("default")))

namespace host_rfiles {
namespace {

std::atomic<long> open_files{0};

std::FILE* AsFile(RFile file) {
  return file == kBadRFile ? nullptr : static_cast<std::FILE*>(file);
}

RFile Counted(std::FILE* file) {
  if (!file) return kBadRFile;
  ++open_files;
  return file;
}

// Reading: regular files only (a folder opens for reading on Linux but reads nothing, and on the
// original host it did not open), and a pipe in a file's place is refused rather than waited on.
RFile OpenForReading(const char* path) {
  if (!path || !*path) return kBadRFile;
  auto file = platform::files::OpenRegularFile(platform::paths::ToHostPath(path));
  if (!file) return kBadRFile;
  int fd = file->Release();
  std::FILE* stream = ::fdopen(fd, "rb");
  if (!stream) ::close(fd);
  return Counted(stream);
}

// Writing: a new or truncated regular file. Opening does not wait for a pipe's reader, and
// anything but a regular file is refused.
RFile OpenForWriting(const char* path) {
  if (!path || !*path) return kBadRFile;
  std::filesystem::path host_path = platform::paths::ToHostPath(path);
  int fd = ::open(host_path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return kBadRFile;
  struct stat info {};
  int flags = ::fcntl(fd, F_GETFL);
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || flags < 0 ||
      ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 || ::ftruncate(fd, 0) != 0) {
    ::close(fd);
    return kBadRFile;
  }
  std::FILE* stream = ::fdopen(fd, "wb");
  if (!stream) ::close(fd);
  return Counted(stream);
}

}  // namespace

long OpenFiles() {
  return open_files.load();
}

}  // namespace host_rfiles

HOST_RFILES_API RFile RReset(const char* path) {
  return host_rfiles::OpenForReading(path);
}

HOST_RFILES_API RFile RRewrite(const char* path) {
  return host_rfiles::OpenForWriting(path);
}

HOST_RFILES_API int RFileSize(RFile file) {
  std::FILE* stream = host_rfiles::AsFile(file);
  if (!stream) return -1;
  long position = std::ftell(stream);
  if (position < 0 || std::fseek(stream, 0, SEEK_END) != 0) return -1;
  long size = std::ftell(stream);
  std::fseek(stream, position, SEEK_SET);
  return size < 0 || size > INT_MAX ? -1 : static_cast<int>(size);
}

HOST_RFILES_API int RBlockRead(RFile file, void* buffer, int count) {
  std::FILE* stream = host_rfiles::AsFile(file);
  if (!stream || !buffer || count <= 0) return 0;
  return static_cast<int>(std::fread(buffer, 1, static_cast<size_t>(count), stream));
}

HOST_RFILES_API int RBlockWrite(RFile file, const void* buffer, int count) {
  std::FILE* stream = host_rfiles::AsFile(file);
  if (!stream || !buffer || count <= 0) return 0;
  return static_cast<int>(std::fwrite(buffer, 1, static_cast<size_t>(count), stream));
}

HOST_RFILES_API bool RSeek(RFile file, int offset) {
  std::FILE* stream = host_rfiles::AsFile(file);
  return stream && offset >= 0 && std::fseek(stream, offset, SEEK_SET) == 0;
}

HOST_RFILES_API void RClose(RFile file) {
  std::FILE* stream = host_rfiles::AsFile(file);
  if (!stream) return;
  std::fclose(stream);
  --host_rfiles::open_files;
}
