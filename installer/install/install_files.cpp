/*
 * Turns the list of installed paths and the offered-slot bytes into file contents and back.
 * MergedInstallLog splits what InstallLogText joins; its result suits WriteInstallLog, which
 * replaces the whole file, so entries written unmerged would drop the earlier ones.
 * MarkOfferedSlots instead overwrites in place and needs a file such as WriteOfferedSlots makes.
 */
#include "installer/install/install_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/files.h"

namespace installer::install {

std::string InstallLogText(const std::vector<std::string>& entries) {
  std::string text;
  for (const auto& entry : entries) text += entry + "\r\n";
  return text;
}

platform::Status WriteInstallLog(const std::filesystem::path& path,
                                 const std::vector<std::string>& entries) {
  return platform::files::WriteFileAtomic(path, InstallLogText(entries));
}

std::vector<std::string> MergedInstallLog(const std::filesystem::path& path,
                                          const std::vector<std::string>& entries) {
  std::vector<std::string> merged;
  if (auto text = platform::files::ReadFile(path); text.ok()) {
    std::string_view rest = *text;
    while (!rest.empty()) {
      const auto end = rest.find('\n');
      std::string line(rest.substr(0, end));
      // Without a final line break, the remainder is the last line and an empty `rest` ends the
      // loop: "a\r\nb" gives "a" and "b".
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) merged.push_back(std::move(line));
    }
  }
  for (const auto& entry : entries) {
    // Searching the growing list also drops repeats within `entries`; the match is exact, so case
    // matters.
    if (std::find(merged.begin(), merged.end(), entry) == merged.end()) merged.push_back(entry);
  }
  return merged;
}

OfferedSlots ReadOfferedSlots(const std::filesystem::path& path) {
  OfferedSlots slots{};
  if (auto bytes = platform::files::ReadFile(path); bytes.ok()) {
    // A 20-byte file gives its first 16 bytes; a 3-byte file leaves slots 3 to 15 at 0.
    std::copy_n(bytes->begin(), std::min<std::size_t>(bytes->size(), slots.size()), slots.begin());
  }
  return slots;
}

platform::Status WriteOfferedSlots(const std::filesystem::path& path, const OfferedSlots& slots) {
  return platform::files::WriteFileAtomic(
      path, std::string_view(reinterpret_cast<const char*>(slots.data()), slots.size()));
}

}  // namespace installer::install

namespace installer::install {

platform::Status MarkOfferedSlots(const std::filesystem::path& path, const OfferedSlots& slots) {
  // No O_CREAT, so a missing file is an error; O_NOFOLLOW refuses a link at `path`.
  const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return platform::Error{"cannot open " + path.string() + ": " + std::strerror(errno)};
  const bool written =
      ::pwrite(fd, slots.data(), slots.size(), 0) == static_cast<ssize_t>(slots.size()) &&
      ::fdatasync(fd) == 0;
  // Saved first because close may change errno.
  const int error = errno;
  ::close(fd);
  if (!written) {
    return platform::Error{"cannot write " + path.string() + ": " + std::strerror(error)};
  }
  return platform::Ok();
}

}  // namespace installer::install
