#include "sxpbrowser/transfers/update_package.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "host/engine.h"
#include "host/heap.h"
#include "messaging/debug_log.h"
#include "platform/crypto.h"
#include "platform/files.h"
#include "platform/process.h"
#include "sxpbrowser/commands/cache_names.h"
#include "sxpbrowser/commands/lw_commands.h"
#include "sxpbrowser/commands/page_files.h"
#include "sxpbrowser/pages/page_disk.h"
#include "sxpbrowser/transfers/transfer_settings.h"

namespace sxpbrowser {
namespace {

namespace fs = std::filesystem;

constexpr char kPackageFolder[] = "Internet\\Cash\\Upload";
constexpr char kWorkFile[] = "temp";
constexpr char kUpdateFolder[] = "Upload";
constexpr char kUpdater[] = "Vozizer.exe";
constexpr std::size_t kHeader = 128;
constexpr std::size_t kMaxEntryName = 127;
// A signature is a few dozen bytes.
constexpr std::uint64_t kMaxSignatureBytes = 4096;

[[noreturn]] void EndGame() {
  std::exit(0);
}

struct HostBlock {
  unsigned char* bytes = nullptr;
  ~HostBlock() { _ExFree(bytes); }
};

// Writes the entries of an unpacked package into the update folder.
void WriteEntries(const unsigned char* block, std::size_t size) {
  const auto folder = PathInside("", kUpdateFolder);
  if (!folder) return;
  (void)platform::files::MakeFolder(*folder);
  std::size_t at = 0;
  while (size - at >= kHeader) {
    const char* entry = reinterpret_cast<const char*>(block + at);
    std::size_t name_end = 0;
    while (name_end<kMaxEntryName&& static_cast<unsigned char>(entry[name_end])> ' ') {
      ++name_end;
    }
    const std::string name(entry, name_end);
    std::size_t digit = name_end + 1;
    std::uint64_t data_size = 0;
    bool has_digits = false;
    while (digit < kHeader && entry[digit] >= '0' && entry[digit] <= '9' && data_size <= size) {
      data_size = data_size * 10 + static_cast<std::uint64_t>(entry[digit++] - '0');
      has_digits = true;
    }
    // A size without digits, or larger than what is left, ends the unpacking.
    if (!has_digits || data_size > size - at - kHeader) break;
    const std::string_view data(entry + kHeader, static_cast<std::size_t>(data_size));
    if (name.find(kUpdater) != std::string::npos) {
      if (auto updater = PathInside(kUpdateFolder, kUpdater)) {
        static_cast<void>(platform::files::WriteFileAtomic(*updater, data, fs::perms::owner_all));
      }
    } else {
      const std::size_t cut = name.find_last_of("\\/");
      const std::string base = cut == std::string::npos ? name : name.substr(cut + 1);
      // The entry and its ".path" file go together or not at all.
      auto target = PathInside(kUpdateFolder, base);
      auto path_file = PathInside(kUpdateFolder, base + ".path");
      if (target && path_file) {
        static_cast<void>(platform::files::WriteFileAtomic(
            *path_file, std::string_view(name.c_str(), name.size() + 1)));
        static_cast<void>(platform::files::WriteFileAtomic(*target, data));
      }
    }
    at += kHeader + static_cast<std::size_t>(data_size);
  }
}

}  // namespace

void LwCompress(int argc, char** args, int*) {
  if (argc < 2 || !IsRelativeCacheName(args[0])) return;
  const auto work = PathInside(kPackageFolder, kWorkFile);
  const auto package = PathInside(kPackageFolder, args[0]);
  if (!work || !package) return;
  // The cache gives the package folder back once its last file is removed to make room.
  if (!MakeFoldersForPage(work->Holder()) || !WriteForPage(*work, "")) return;
  std::string packed;
  for (int i = 1; i < argc - 1; ++i) {
    const std::string path = args[i];
    // A blank would end the name when the package is read back. Only files a page may have are
    // packed: a package is a cache file, which a page may attach.
    if (path.find(' ') != std::string::npos) continue;
    auto bytes = ReadForPage(PageFilePath(path));
    if (!bytes) continue;
    std::string header = path + " " + std::to_string(bytes->size());
    if (header.size() >= kHeader) continue;
    header.resize(kHeader, '\0');
    packed += header;
    packed += *bytes;
  }
  if (!WriteForPage(*work, packed)) return;
  unsigned char* block = nullptr;
  int block_size = 0;
  std::string package_bytes;
  if (packed.size() <= static_cast<std::size_t>(INT32_MAX) &&
      CompressData(&block, &block_size, reinterpret_cast<const unsigned char*>(packed.data()),
                   static_cast<int>(packed.size()))) {
    package_bytes.assign(reinterpret_cast<char*>(block), static_cast<std::size_t>(block_size));
    _ExFree(block);
  }
  if (!WriteForPage(*package, package_bytes)) return;
  RemoveForPage(*work);
}

bool UnpackUpdatePackage(std::string_view package) {
  HostBlock unpacked;
  int unpacked_size = 0;
  if (package.size() > static_cast<std::size_t>(INT32_MAX) ||
      !DecompressData(&unpacked.bytes, &unpacked_size,
                      reinterpret_cast<const unsigned char*>(package.data()),
                      static_cast<int>(package.size()))) {
    return false;
  }
  WriteEntries(unpacked.bytes, static_cast<std::size_t>(unpacked_size));
  return true;
}

void LwDecompress(int argc, char** args, int*) {
  if (argc < 1) return;
  const auto package =
      IsRelativeCacheName(args[0]) ? PathInside(kPackageFolder, args[0]) : std::nullopt;
  if (!package) EndGame();
  // Read as any file a page has: a pipe or a huge file in the package's place never holds the game.
  auto bytes = platform::files::ReadCheckedFile(*package, kMaxPageFileBytes);
  if (!bytes) EndGame();
  // Nothing of a package is unpacked, written or started unless the publisher signed it.
  const auto signature_path = PathInside(kPackageFolder, std::string(args[0]) + ".sig");
  const auto signature = signature_path
                             ? platform::files::ReadCheckedFile(*signature_path, kMaxSignatureBytes)
                             : platform::Result<std::string>(platform::Error{"no signature name"});
  const TransferSettings settings = ReadTransferSettings();
  if (!signature || !platform::crypto::VerifySignature(*bytes, *signature, settings.updateKey)) {
    messaging::WriteLog("update package refused, no valid signature: %s\n", args[0]);
    EndGame();
  }
  if (!UnpackUpdatePackage(*bytes)) EndGame();
  (void)platform::files::RemoveEntry(*package);
  // The updater gets its path as its own argument vector: no shell reads a command line.
  if (const auto updater = PathInside(kUpdateFolder, kUpdater)) {
    platform::process::StartOptions options;
    options.new_session = true;
    static_cast<void>(platform::process::Start(*updater, {}, options));
  }
  EndGame();
}

}  // namespace sxpbrowser
