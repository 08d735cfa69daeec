#include <atomic>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "outside/host_heap/host_heap.h"
#include "outside/ravelin2_host/ravelin2_host.h"
#include "platform/paths.h"

namespace ravelin2_host {
namespace {

std::atomic<long> open_files{0};

std::FILE* AsFile(RFile file) {
  return file == kBadRFile ? nullptr : static_cast<std::FILE*>(file);
}

}  // namespace

long LiveBlocks() {
  return host_heap::LiveBlocks();
}
long OpenFiles() {
  return open_files.load();
}

}  // namespace ravelin2_host

RAVELIN2_HOST_EXPORT RFile RReset(const char* path) {
  if (!path || !*path) return kBadRFile;
  std::filesystem::path host_path = platform::paths::ToHostPath(path);
  std::error_code ec;
  // A folder opens for reading on Linux but reads nothing; on the original host it did not open.
  if (std::filesystem::is_directory(host_path, ec)) return kBadRFile;
  std::FILE* file = std::fopen(host_path.c_str(), "rb");
  if (!file) return kBadRFile;
  ++ravelin2_host::open_files;
  return file;
}

RAVELIN2_HOST_EXPORT int RFileSize(RFile file) {
  std::FILE* stream = ravelin2_host::AsFile(file);
  if (!stream) return -1;
  long position = std::ftell(stream);
  if (position < 0 || std::fseek(stream, 0, SEEK_END) != 0) return -1;
  long size = std::ftell(stream);
  std::fseek(stream, position, SEEK_SET);
  return size < 0 || size > INT_MAX ? -1 : static_cast<int>(size);
}

RAVELIN2_HOST_EXPORT int RBlockRead(RFile file, void* buffer, int count) {
  std::FILE* stream = ravelin2_host::AsFile(file);
  if (!stream || !buffer || count <= 0) return 0;
  return static_cast<int>(std::fread(buffer, 1, static_cast<size_t>(count), stream));
}

RAVELIN2_HOST_EXPORT void RClose(RFile file) {
  std::FILE* stream = ravelin2_host::AsFile(file);
  if (!stream) return;
  std::fclose(stream);
  --ravelin2_host::open_files;
}
