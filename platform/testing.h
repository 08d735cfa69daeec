// Helpers for tests: a fresh temporary folder that is removed afterwards, and a scoped
// environment variable. Only test code includes this.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace platform::testing {

// A new empty folder under the system's temporary folder, removed with everything in it when
// the object goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Sets (or, with nullopt, removes) an environment variable and restores it afterwards.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, std::optional<std::string> value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// Changes the current folder and changes it back afterwards.
class ScopedCurrentDir {
 public:
  explicit ScopedCurrentDir(const std::filesystem::path& folder);
  ~ScopedCurrentDir();
  ScopedCurrentDir(const ScopedCurrentDir&) = delete;
  ScopedCurrentDir& operator=(const ScopedCurrentDir&) = delete;

 private:
  std::filesystem::path old_;
};

// Writes `bytes` to `path`, creating its folders.
void WriteBytes(const std::filesystem::path& path, std::string_view bytes);
// The whole file, or "<missing>" when it cannot be read.
std::string ReadBytes(const std::filesystem::path& path);

// Every file (its bytes, or for more than 64 bytes a hash of them, so that a failure prints
// readably), folder ("<folder>") and link ("-> " and its target) below `folder`, by its path
// relative to `folder`, without following links; the first-level entries named in
// `skipped` are left out with everything below them. Tests compare a tree before and after.
std::map<std::string, std::string> TreeListing(const std::filesystem::path& folder,
                                               const std::set<std::string>& skipped = {});

// Makes a named pipe at `path`; nothing ever writes to it.
void MakeFifo(const std::filesystem::path& path);
// Makes a file of `size` bytes that takes no disk space (all zeros, a hole).
void MakeSparseFile(const std::filesystem::path& path, std::uint64_t size);

// Runs `work`, which must not wait for a writer of the named pipe `fifo`. When it is still
// running after a minute (far beyond any honest run), a writer opens and closes the pipe so that
// the work ends and the test fails instead of hanging; false then.
bool EndsWithoutAWriter(const std::filesystem::path& fifo, const std::function<void()>& work);
// The parts of a .bmp file made for a test. The information header has `info_size` bytes (40,
// 108 or 124 in a good file; the fields past the first 40 stay 0); the palette (4 bytes an
// entry) and the rows follow it as given, the rows where `pixel_offset` says when it is set.
struct BmpParts {
  std::uint32_t info_size = 40;
  std::int32_t width = 1;
  std::int32_t height = 1;  // negative: rows stored top first
  std::uint16_t bits = 24;
  std::uint32_t compression = 0;
  std::uint32_t colours_used = 0;
  std::string palette = {};
  std::string rows = {};  // as stored, each padded to a multiple of 4 bytes
  std::optional<std::uint32_t> pixel_offset = std::nullopt;
};
// The bytes of that file. Without the 14-byte file header they are an icon's bitmap.
std::string MakeBmp(const BmpParts& parts);

// Runs `work` in a child process and gives how far the child's resident memory grew above what
// it had when `work` started, in KiB; -1 when the child did not finish normally. Tests use it to
// show that a reader refuses a picture before it allocates what the picture asks for.
std::int64_t PeakMemoryGrowthKiB(const std::function<void()>& work);

// desktop-file-validate (package desktop-file-utils) is installed.
bool HaveDesktopValidator();
// What desktop-file-validate says of a desktop entry kept under any file name (a shortcut's
// ".lnk"): empty when it passes, else the tool's report (or why it could not run).
std::string DesktopEntryProblems(const std::filesystem::path& entry);

}  // namespace platform::testing
