// Whole-file reading, crash-safe writing and sorted folder listings, and the one way a name that
// came from outside is opened once it has been checked.
//
// Writers never leave a half-written file: data goes to a temporary file beside the target,
// which is flushed and then renamed over it. Thread-safe.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace platform::files {

namespace fs = std::filesystem;

// The whole file as bytes.
Result<std::string> ReadFile(const fs::path& path);

// A regular file opened for reading by exactly the path a caller checked (see OpenCheckedFile).
// Owns its descriptor.
class CheckedFile {
 public:
  CheckedFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  ~CheckedFile();
  CheckedFile(CheckedFile&& other) noexcept;
  CheckedFile& operator=(CheckedFile&& other) noexcept;
  CheckedFile(const CheckedFile&) = delete;
  CheckedFile& operator=(const CheckedFile&) = delete;

  // The size when the file was opened.
  std::uint64_t size() const { return size_; }
  // Reads until `count` bytes are in `buffer` or the file ends; the number read.
  Result<std::size_t> Read(void* buffer, std::size_t count);
  // Hands the descriptor over (to fdopen, say); the object is empty afterwards.
  int Release();

 private:
  int fd_;
  std::uint64_t size_;
};

// Opens `checked` (a host path that a containment check has just approved) for reading, the way
// every name from outside is opened: the path itself, never text made from it and parsed again;
// regular files only, told before opening and again on the open file, so a named pipe, a device
// or a socket is refused and nothing waits for a writer; and a final symbolic link is refused
// rather than followed, so a link put there after the check leads nowhere (hand it the real
// path the check approved, platform::paths::RealPathInside, and links inside still serve).
Result<CheckedFile> OpenCheckedFile(const fs::path& checked);

// OpenCheckedFile, then the whole file, refused by its size before anything is allocated when it
// holds more than `max_bytes` (and when it grows past that while being read).
Result<std::string> ReadCheckedFile(const fs::path& checked, std::uint64_t max_bytes);

// The same for a program's own files, named by itself rather than from outside: `path` with its
// links followed, then opened as above, so a pipe or a device in a file's place is refused and
// never waited on.
Result<CheckedFile> OpenRegularFile(const fs::path& path);
Result<std::string> ReadRegularFile(const fs::path& path, std::uint64_t max_bytes);

// True when `path` is a regular file itself (a final symbolic link is not followed): what
// OpenCheckedFile would open, for callers that must decide before anything is opened.
bool IsRegularFile(const fs::path& path);

// What a replaced file survives. Either way the program never leaves it half-written, not even
// when it is killed midway. kFlushed also survives a crash of the system: the bytes are on the disk
// before the new name is. kRefetchable leaves the flush to the system, so after a crash of the
// system a file written in the last seconds may be missing or empty: for copies of what a
// server can send again, where a flush per file would cost far more than the write.
enum class Durability { kFlushed, kRefetchable };

// Replaces `path` with `bytes` atomically (temporary file + rename). `mode` is the permission
// of a newly created file (owner-only files pass 0600). Folders are not created.
Status WriteFileAtomic(const fs::path& path, std::string_view bytes,
                       fs::perms mode = fs::perms::owner_read | fs::perms::owner_write |
                                        fs::perms::group_read | fs::perms::others_read,
                       Durability durability = Durability::kFlushed);

// Appends `bytes` to the end of `path`. A missing file is created with `mode`; an existing one
// keeps its mode. Folders are not created. For logs, where a whole-file rewrite would not do.
Status AppendFile(const fs::path& path, std::string_view bytes,
                  fs::perms mode = fs::perms::owner_read | fs::perms::owner_write);

// Sets both the access and the modification time of `path` to `seconds` since 1970 (UTC).
Status SetFileTimes(const fs::path& path, std::int64_t seconds);

// Names of the entries of `folder` (not "." or ".."), sorted bytewise so listings are stable.
Result<std::vector<std::string>> ListDirectory(const fs::path& folder);

// Which file a path names on disk, so that two names of one file (through a link, a hard link or
// a name in another case) compare equal, and a set of them answers in one step.
struct FileIdentity {
  std::uint64_t device;
  std::uint64_t inode;
  bool operator==(const FileIdentity&) const = default;
};
struct FileIdentityHash {
  std::size_t operator()(const FileIdentity& identity) const {
    return std::hash<std::uint64_t>()(identity.inode * 31 + identity.device);
  }
};
// The identity of the file `path` leads to (links followed); nullopt when nothing is there.
std::optional<FileIdentity> IdentityOf(const fs::path& path);

// Bytes free for the current user on the file system that holds `path`, as a 64-bit count.
Result<std::uint64_t> FreeDiskSpace(const fs::path& path);

}  // namespace platform::files
