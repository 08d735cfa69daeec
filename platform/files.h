// Whole-file reading, crash-safe writing and sorted folder listings, and the one way a name that
// came from outside is opened, written, renamed or removed once it has been checked.
//
// A name from outside comes as a platform::paths::InsidePath: everything here takes it beneath
// its folder, following no symbolic link in any part below that folder (openat2 with
// RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS, or a walk of the parts with O_NOFOLLOW where the kernel
// lacks it), and works on the entry through the folder that holds it, opened that way: a part
// swapped for a link after the check leads nowhere, temporary files and renames included.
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

#include "platform/paths.h"
#include "platform/result.h"

namespace platform::files {

namespace fs = std::filesystem;

// The whole file as bytes.
Result<std::string> ReadFile(const fs::path& path);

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
// A regular file opened for reading by exactly the path a caller checked (see OpenCheckedFile).
// Owns its descriptor.
class CheckedFile {
 public:
  CheckedFile(int fd, std::uint64_t size, FileIdentity identity)
      : fd_(fd), size_(size), identity_(identity) {}
  ~CheckedFile();
  CheckedFile(CheckedFile&& other) noexcept;
  CheckedFile& operator=(CheckedFile&& other) noexcept;
  CheckedFile(const CheckedFile&) = delete;
  CheckedFile& operator=(const CheckedFile&) = delete;

  // The size when the file was opened.
  std::uint64_t size() const { return size_; }
  // Which file was opened.
  const FileIdentity& identity() const { return identity_; }
  // Reads until `count` bytes are in `buffer` or the file ends; the number read.
  Result<std::size_t> Read(void* buffer, std::size_t count);
  // Hands the descriptor over (to fdopen, say); the object is empty afterwards.
  int Release();

 private:
  int fd_;
  std::uint64_t size_;
  FileIdentity identity_;
};

// Opens `checked` (a name from outside, resolved inside its folder) for reading: regular files
// only, told before opening and again on the open file, so a named pipe, a device or a socket is
// refused and nothing waits for a writer; and no link followed in any part below its folder.
Result<CheckedFile> OpenCheckedFile(const paths::InsidePath& checked);

// OpenCheckedFile, then the whole file, refused by its size before anything is allocated when it
// holds more than `max_bytes` (and when it grows past that while being read). `may_read`, when
// given, is asked which file was opened before anything is read: a file it refuses is not read,
// and gives an error.
Result<std::string> ReadCheckedFile(
    const paths::InsidePath& checked, std::uint64_t max_bytes,
    const std::function<bool(const FileIdentity&)>& may_read = nullptr);

// The same for a program's own files, named by itself rather than from outside: `path` with its
// links followed, then opened as above, so a pipe or a device in a file's place is refused and
// never waited on.
Result<CheckedFile> OpenRegularFile(const fs::path& path);
Result<std::string> ReadRegularFile(const fs::path& path, std::uint64_t max_bytes);

// True when `path` is a regular file itself, reached without a link: what OpenCheckedFile would
// open, for callers that must decide before anything is opened.
bool IsRegularFile(const paths::InsidePath& path);

// What a replaced file survives. Either way the program never leaves it half-written, not even
// when it is killed midway. kFlushed also survives a crash of the system: the bytes are on the disk
// before the new name is. kRefetchable leaves the flush to the system, so after a crash of the
// system a file written in the last seconds may be missing or empty: for copies of what a
// server can send again, where a flush per file would cost far more than the write.
enum class Durability { kFlushed, kRefetchable };

// Replaces `path` with `bytes` atomically (temporary file + rename). `mode` is the permission
// of a newly created file (owner-only files pass 0600). Folders are not created. A program's
// own file is named by `path` with its links followed; a name from outside is written beneath its
// folder, the temporary file and the rename too.
Status WriteFileAtomic(const fs::path& path, std::string_view bytes,
                       fs::perms mode = fs::perms::owner_read | fs::perms::owner_write |
                                        fs::perms::group_read | fs::perms::others_read,
                       Durability durability = Durability::kFlushed);
Status WriteFileAtomic(const paths::InsidePath& path, std::string_view bytes,
                       fs::perms mode = fs::perms::owner_read | fs::perms::owner_write |
                                        fs::perms::group_read | fs::perms::others_read,
                       Durability durability = Durability::kFlushed);

// Appends `bytes` to the end of `path`. A missing file is created with `mode`; an existing one
// keeps its mode. Folders are not created. Only a regular file is appended to: a pipe in its
// place is refused, never waited on. For logs, where a whole-file rewrite would not do.
Status AppendFile(const fs::path& path, std::string_view bytes,
                  fs::perms mode = fs::perms::owner_read | fs::perms::owner_write);
Status AppendFile(const paths::InsidePath& path, std::string_view bytes,
                  fs::perms mode = fs::perms::owner_read | fs::perms::owner_write);

// Renames `from` to `to`, both beneath their folders, replacing whatever `to` named (a link
// there is replaced, not followed). The kept folder listings follow (paths::RenameKnown).
Status Rename(const paths::InsidePath& from, const paths::InsidePath& to);

// Removes the file (or link, or empty folder) `path`; an error when there was none.
Status RemoveEntry(const paths::InsidePath& path);

// Makes the folder `path` (its folder must exist); done when a folder, not a link, is there.
Status MakeFolder(const paths::InsidePath& path);

// Sets both the access and the modification time of `path` to `seconds` since 1970 (UTC).
Status SetFileTimes(const fs::path& path, std::int64_t seconds);
Status SetFileTimes(const paths::InsidePath& path, std::int64_t seconds);

// While one lives on this thread, the folder that holds a name from outside is opened once and
// kept open for the next name there (a few folders at a time), so that a command of thousands of
// files in one folder opens it once: for one command, which sees its folders as they were when it
// first used them. Removing a folder or renaming through Rename lets the kept ones go. One thread
// at a time keeps folders: a scope made while another thread's live changes nothing.
class FolderScope {
 public:
  FolderScope();
  ~FolderScope();
  FolderScope(const FolderScope&) = delete;
  FolderScope& operator=(const FolderScope&) = delete;

 private:
  bool counted_ = false;  // this scope counts towards the calling thread's
};

// Names beneath their folders are walked part by part even where openat2 serves, so that tests
// cover the walk that kernels without it take. Gives the setting before.
bool SetWalkPartsForTesting(bool walk);

// Names of the entries of `folder` (not "." or ".."), sorted bytewise so listings are stable.
Result<std::vector<std::string>> ListDirectory(const fs::path& folder);

// The identity of the file `path` leads to (links followed); nullopt when nothing is there.
std::optional<FileIdentity> IdentityOf(const fs::path& path);

// Which file `path` leads to (links followed) and what it is like now, from one look at it:
// equal states mean the same file unchanged, as far as its size and time of change tell.
struct FileState {
  FileIdentity identity;
  std::uint64_t size;
  std::int64_t changed_ns;  // the time of its last change of content or status
  bool operator==(const FileState&) const = default;
};
// nullopt when nothing is there.
std::optional<FileState> StateOf(const fs::path& path);

// Bytes free for the current user on the file system that holds `path`, as a 64-bit count.
Result<std::uint64_t> FreeDiskSpace(const fs::path& path);

}  // namespace platform::files
