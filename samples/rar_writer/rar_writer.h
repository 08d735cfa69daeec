// RarWriter: writes RAR 4 archives whose entries are stored (not compressed), for the sample
// game discs and for tests and benchmarks that need real archives of a chosen size.
//
// Entry names use "\" between folders, as archives made on Windows do; files carry the
// "archive" attribute, folders the "directory" attribute. A source file the owner may execute
// is stored as a Unix entry with its permission bits, so programs unpack runnable. Sizes up to
// 4 GiB - 1 per file.
// The archive is written to a temporary file and renamed into place by Finish, so a failed
// run leaves nothing behind. Not thread-safe.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace samples {

class RarWriter {
 public:
  static platform::Result<RarWriter> Create(const std::filesystem::path& archive);
  RarWriter(RarWriter&& other) noexcept;
  ~RarWriter();

  // Adds the bytes of `source` under `name` ("Data\\a.pak").
  platform::Status AddFile(std::string_view name, const std::filesystem::path& source);
  // Adds `bytes` under `name`.
  platform::Status AddBytes(std::string_view name, std::string_view bytes);
  // Adds a symbolic link entry `name` -> `target` (a Unix entry whose data is the target).
  platform::Status AddLink(std::string_view name, std::string_view target);
  // Adds a folder entry.
  platform::Status AddFolder(std::string_view name);
  // Adds `folder`'s files and folders recursively, in name order, below `prefix` (may be "").
  platform::Status AddTree(const std::filesystem::path& folder, std::string_view prefix);
  // Writes the end block and moves the archive into place.
  platform::Status Finish();

 private:
  RarWriter(std::FILE* file, std::filesystem::path temp, std::filesystem::path target);
  platform::Status AddEntry(std::string_view name, std::FILE* source, std::string_view bytes,
                            bool folder, std::uint32_t unix_mode);

  std::FILE* file_ = nullptr;
  std::filesystem::path temp_;
  std::filesystem::path target_;
};

}  // namespace samples
