#include "sxpbrowser/transfers/downloads.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "host/heap.h"
#include "messaging/debug_log.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "sxpbrowser/commands/cache_names.h"
#include "sxpbrowser/commands/lw_commands.h"
#include "sxpbrowser/little_endian.h"
#include "sxpbrowser/pages/page_disk.h"
#include "sxpbrowser/transfers/transfer_request.h"

namespace sxpbrowser {

DownloadEntry* downloads = nullptr;
int downloadCount = 0;
int downloadCapacity = 0;

namespace {

namespace fs = std::filesystem;

constexpr char kDownloadFolder[] = "Internet\\dnl";
constexpr int kGrowth = 8;
constexpr int kFirstChunk = 8192;
constexpr int kLaterChunk = 16384;
constexpr int kAskAgainAfter = 16000;  // ms without a chunk
constexpr int kMaxRequestText = 1023;
constexpr int kChunkHead = 8;

std::optional<platform::paths::InsidePath> LocalFile(const char* localName, const char* suffix) {
  return PathInside(kDownloadFolder, (std::string(localName) + suffix).c_str());
}

// The size of the file, or 0 when it is not there.
std::uint32_t SizeOf(const std::optional<platform::paths::InsidePath>& path) {
  std::error_code error;
  if (!path) return 0;
  const auto size = fs::file_size(*path, error);
  return error ? 0 : static_cast<std::uint32_t>(size);
}

void AskForChunk(const DownloadEntry& entry, int chunk) {
  messaging::CommandList list;
  std::strncpy(list.server, entry.server, sizeof list.server - 1);
  list.AddCommand("dnfile");
  AddTextArgument(list, entry.name);
  AddTextArgument(list, entry.localName);
  AddTextArgument(list, std::to_string(entry.received));
  AddTextArgument(list, std::to_string(chunk));
  SendTransferRequest(list, kMaxRequestText);
}

DownloadEntry* Find(const char* localName) {
  for (int i = 0; i < downloadCount; ++i) {
    if (std::strcmp(downloads[i].localName, localName) == 0) return &downloads[i];
  }
  return nullptr;
}

// Appends a chunk to the ".open" file when it continues a download that was started; the new
// size, or nullopt. A chunk is at most what the browser asks for: an answer cannot write more
// than the download took, nor a file that no download named.
std::optional<std::uint32_t> TakeChunk(int argc, char** args, int* lens) {
  if (argc < 2 || lens[1] < kChunkHead || !IsRelativeCacheName(args[0])) return std::nullopt;
  const auto open = LocalFile(args[0], ".open");
  if (!open) return std::nullopt;
  if (Find(args[0]) == nullptr) {
    messaging::WriteLog("refused a chunk of %s: no such download was started\n", args[0]);
    return std::nullopt;
  }
  const std::uint32_t offset = ReadU32(args[1]);
  const std::uint32_t length = std::min<std::uint32_t>(
      ReadU32(args[1] + 4), static_cast<std::uint32_t>(lens[1] - kChunkHead));
  if (length > kLaterChunk) {
    messaging::WriteLog("refused a chunk of %s: %u bytes where at most %d were asked for\n",
                        args[0], length, kLaterChunk);
    return std::nullopt;
  }
  const std::uint32_t size = SizeOf(open);
  if (offset != size) return std::nullopt;
  if (!AppendForPage(*open, std::string_view(args[1] + kChunkHead, length))) {
    return std::nullopt;
  }
  return size + length;
}

}  // namespace

void StartDownloadInternetFile(char* name, char* server, char* localName) {
  if (name == nullptr || server == nullptr || localName == nullptr) return;
  if (Find(localName) != nullptr) return;
  const auto ready = LocalFile(localName, ".ready");
  const auto open = LocalFile(localName, ".open");
  std::error_code error;
  if (!ready || !open || fs::exists(*ready, error)) return;
  if (downloadCount == downloadCapacity) {
    downloadCapacity += kGrowth;
    downloads = static_cast<DownloadEntry*>(
        _ExRealloc(downloads, downloadCapacity * static_cast<int>(sizeof(DownloadEntry))));
  }
  DownloadEntry& entry = downloads[downloadCount++];
  std::memset(&entry, 0, sizeof entry);
  entry.received = SizeOf(open);
  std::strncpy(entry.name, name, sizeof entry.name - 1);
  std::strncpy(entry.server, server, sizeof entry.server - 1);
  std::strncpy(entry.localName, localName, sizeof entry.localName - 1);
  entry.lastTick = platform::clock::GetTickCount();
  AskForChunk(entry, kFirstChunk);
}

void ProcessDownloadInternetFiles() {
  const std::uint32_t now = platform::clock::GetTickCount();
  for (int i = 0; i < downloadCount; ++i) {
    DownloadEntry& entry = downloads[i];
    if (!(entry.flags & Receiving)) continue;
    if (static_cast<std::int32_t>(now - entry.lastTick) <= kAskAgainAfter) continue;
    AskForChunk(entry, kLaterChunk);
    entry.lastTick = now;
  }
}

void LwDfp(int argc, char** args, int* lens) {
  const auto size = TakeChunk(argc, args, lens);
  if (!size) return;
  for (int i = 0; i < downloadCount; ++i) {
    DownloadEntry& entry = downloads[i];
    if (std::strcmp(entry.localName, args[0]) != 0) continue;
    entry.received = *size;
    entry.lastTick = platform::clock::GetTickCount();
    entry.flags |= Receiving;
  }
}

void LwDff(int argc, char** args, int* lens) {
  if (argc < 1) return;
  // Both names are resolved before anything is written: a ".ready" name that cannot be (too
  // long, or through a link leading out) refuses the whole command.
  const auto open = LocalFile(args[0], ".open");
  const auto ready = LocalFile(args[0], ".ready");
  if (!open || !ready || !TakeChunk(argc, args, lens)) return;
  int kept = 0;
  for (int i = 0; i < downloadCount; ++i) {
    if (std::strcmp(downloads[i].localName, args[0]) != 0) downloads[kept++] = downloads[i];
  }
  downloadCount = kept;
  // One rename replaces an older ".ready" file: it is never lost before the new one is there.
  // The folder's kept listing and the cache's record follow the rename.
  RenameForPage(*open, *ready);
}

std::optional<fs::path> DownloadFolder() {
  return PathInside("", kDownloadFolder);
}

std::vector<fs::path> OpenDownloadFiles() {
  std::vector<fs::path> files;
  for (int i = 0; i < downloadCount; ++i) {
    if (auto open = LocalFile(downloads[i].localName, ".open")) files.push_back(std::move(*open));
  }
  return files;
}

void ClearDownloads() {
  _ExFree(downloads);
  downloads = nullptr;
  downloadCount = downloadCapacity = 0;
}

}  // namespace sxpbrowser
