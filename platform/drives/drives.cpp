/*
 * Maps drive letters onto folders of the fake root and lists folders through a wildcard mask.
 * Directory reading and path resolving are left to platform::files and platform::paths; the code
 * here checks names, cuts off the drive part and filters. Failures come back as an empty list,
 * nullopt or an Error.
 */
#include "platform/drives.h"

#include <cctype>
#include <system_error>

#include "platform/files.h"
#include "platform/paths.h"

namespace platform::drives {
namespace {

constexpr std::string_view kDrivePrefix = "drive_";

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

char Lower(char c) {
  // tolower is undefined for negative values, which a plain char above 127 can be.
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

}  // namespace

std::vector<std::string> LogicalDrives() {
  std::vector<std::string> drives;
  auto names = files::ListDirectory(paths::FakeRoot());
  if (!names) return drives;
  for (const std::string& name : *names) {
    // Exactly one character may follow the prefix, so "drive_cd" is passed over.
    if (name.size() != kDrivePrefix.size() + 1 || name.rfind(kDrivePrefix, 0) != 0) continue;
    char letter = name.back();
    if (letter < 'a' || letter > 'z') continue;
    std::error_code error;
    if (!fs::is_directory(paths::FakeRoot() / name, error)) continue;
    drives.push_back(std::string(1, static_cast<char>(letter - 'a' + 'A')) + ":\\");
  }
  return drives;
}

std::optional<std::string> CurrentFolder() {
  std::error_code error;
  fs::path here = fs::current_path(error);
  if (error) return std::nullopt;
  return paths::ToWindowsPath(here);
}

std::optional<paths::InsidePath> DriveFolder(std::string_view folder) {
  if (!paths::HasDrive(folder)) return std::nullopt;
  std::error_code error;
  const fs::path drive =
      fs::absolute(paths::FakeRoot() / (std::string(kDrivePrefix) + Lower(folder[0])), error);
  // Leading separators go, because an absolute remainder would replace the drive folder when
  // joined: "C:\games" leaves "games".
  std::string_view rest = folder.substr(2);
  while (!rest.empty() && IsSeparator(rest.front())) rest.remove_prefix(1);
  if (rest.empty()) return paths::InsidePath(drive, drive);
  return paths::ResolveInside(drive, rest);
}

bool MatchesMask(std::string_view name, std::string_view mask) {
  if (mask == "*.*") return true;
  // Greedy matching with one way back to the last "*": linear in practice.
  std::size_t n = 0, m = 0, star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (m < mask.size() && mask[m] == '*') {
      // The star first stands for nothing; its place and the current name position are kept for a
      // retry.
      star = m++;
      resume = n;
    } else if (m < mask.size() && (mask[m] == '?' || Lower(mask[m]) == Lower(name[n]))) {
      ++m;
      ++n;
    } else if (star != std::string_view::npos) {
      // On a mismatch the last star takes one more character. For "a.b.c" and "*.c" the first dot
      // leads to "b", so matching resumes and succeeds at the second dot.
      m = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

Result<std::vector<Entry>> FindFiles(const fs::path& folder, std::string_view mask) {
  auto names = files::ListDirectory(folder);
  if (!names) return Error{names.error()};
  std::vector<Entry> entries;
  for (std::string& name : *names) {
    if (!MatchesMask(name, mask)) continue;
    std::error_code error;
    // Must come before the name is moved into the entry.
    bool is_folder = fs::is_directory(folder / name, error);
    entries.push_back({std::move(name), is_folder});
  }
  return entries;
}

}  // namespace platform::drives
