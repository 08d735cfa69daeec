#include <atomic>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "outside/host_rfiles/host_rfiles.h"
#include "platform/paths.h"

#define HOST_RFILES_API __attribute__((visibility("default")))

namespace host_rfiles {
namespace {

std::atomic<long> open_files{0};

std::FILE* AsFile(RFile file) {
  return file == kBadRFile ? nullptr : static_cast<std::FILE*>(file);
}

RFile Open(const char* path, const char* mode) {
  if (!path || !*path) return kBadRFile;
  std::filesystem::path host_path = platform::paths::ToHostPath(path);
  std::error_code ec;
  // A folder opens for reading on Linux but reads nothing; on the original host it did not open.
  if (std::filesystem::is_directory(host_path, ec)) return kBadRFile;
  std::FILE* file = std::fopen(host_path.c_str(), mode);
  if (!file) return kBadRFile;
  ++open_files;
  return file;
}

}  // namespace

long OpenFiles() {
  return open_files.load();
}

}  // namespace host_rfiles

HOST_RFILES_API RFile RReset(const char* path) {
  return host_rfiles::Open(path, "rb");
}

HOST_RFILES_API RFile RRewrite(const char* path) {
  return host_rfiles::Open(path, "wb");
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
