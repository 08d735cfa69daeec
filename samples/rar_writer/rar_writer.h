// RarWriter: writes RAR archives whose entries are stored (not compressed), for the sample game
// discs and for tests and benchmarks that need real archives of a chosen shape.
//
// RAR 4 (the default) or RAR 5. Entry names use "\" between folders in RAR 4, as archives made
// on Windows do, and "/" in RAR 5; files carry the "archive" attribute, folders the "directory"
// attribute. A source file the owner may execute is stored as a Unix entry with its permission
// bits, so programs unpack runnable. Sizes up to 4 GiB - 1 per file; each file is held in memory
// while it is added.
//
// Besides plain files and folders, tests get the entries an unpacker must handle with care:
// symbolic links, hard links and copies of another entry (RAR 5 only, as the format has them),
// entries marked encrypted
// (their bytes are stored as given, unencrypted) and, in RAR 5, encrypted headers. A RAR 4
// archive can be split into volumes whose names the caller chooses.
//
// Every volume is written to a temporary file and renamed into place by Finish, so a failed run
// leaves nothing behind. Not thread-safe.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace samples {

enum class RarFormat { kRar4, kRar5 };
struct RarEntry;  // one entry as it is stored

struct RarOptions {
  RarFormat format = RarFormat::kRar4;
  // RAR 4: splits the archive into volumes of about this many bytes (0: one volume). Volume 0
  // is the archive Create names; volume n >= 1 goes to volume_name(n).
  std::uint64_t volume_size = 0;
  std::function<std::filesystem::path(int n)> volume_name;
  // RAR 5: the archive's headers are marked encrypted. What follows that mark is no header a
  // reader can make sense of without the password, so nothing is added after it.
  bool encrypted_headers = false;
};

class RarWriter {
 public:
  static platform::Result<RarWriter> Create(const std::filesystem::path& archive,
                                            RarOptions options = {});
  RarWriter(RarWriter&& other) noexcept;
  ~RarWriter();

  // Adds the bytes of `source` under `name` ("Data\\a.pak").
  platform::Status AddFile(std::string_view name, const std::filesystem::path& source);
  // Adds `bytes` under `name`.
  platform::Status AddBytes(std::string_view name, std::string_view bytes);
  // Adds a symbolic link entry `name` -> `target`.
  platform::Status AddLink(std::string_view name, std::string_view target);
  // Adds a hard link entry `name` to the entry named `target` (RAR 5 only).
  platform::Status AddHardLink(std::string_view name, std::string_view target);
  // Adds an entry `name` that says it is a copy of the entry named `target` (RAR 5 only).
  platform::Status AddCopyOf(std::string_view name, std::string_view target);
  // Adds `bytes` under `name` as an entry marked encrypted.
  platform::Status AddEncrypted(std::string_view name, std::string_view bytes);
  // Adds a folder entry.
  platform::Status AddFolder(std::string_view name);
  // Adds `folder`'s files and folders recursively, in name order, below `prefix` (may be "").
  platform::Status AddTree(const std::filesystem::path& folder, std::string_view prefix);
  // Writes the end block of every volume and moves them into place.
  platform::Status Finish();

 private:
  struct Volume {
    std::FILE* file = nullptr;
    std::filesystem::path temp;
    std::filesystem::path target;
    std::uint64_t size = 0;  // bytes written so far
  };

  explicit RarWriter(RarOptions options);
  platform::Status OpenVolume(const std::filesystem::path& target);
  platform::Status Write(const std::vector<std::uint8_t>& bytes);
  platform::Status Write(std::string_view bytes);
  platform::Status CloseVolume(bool last);
  platform::Status AddEntry(const RarEntry& entry);

  RarOptions options_;
  std::vector<Volume> volumes_;  // the last one is being written
  bool finished_ = false;
};

}  // namespace samples
