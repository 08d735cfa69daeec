// Helpers for tests: a fresh temporary folder that is removed afterwards, and a scoped
// environment variable. Only test code includes this.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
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

// Makes a named pipe at `path`; nothing ever writes to it.
void MakeFifo(const std::filesystem::path& path);
// Makes a file of `size` bytes that takes no disk space (all zeros, a hole).
void MakeSparseFile(const std::filesystem::path& path, std::uint64_t size);

// Runs `work`, which must not wait for a writer of the named pipe `fifo`. When it is still
// running after a minute (far beyond any honest run), a writer opens and closes the pipe so that
// the work ends and the test fails instead of hanging; false then.
bool EndsWithoutAWriter(const std::filesystem::path& fifo, const std::function<void()>& work);

}  // namespace platform::testing
