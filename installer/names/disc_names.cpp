/*
 * Decides from the text of a name whether it stays inside the folder it will be joined to. The
 * part checks share EveryPart, which cuts at both separators and hands on empty parts, so a
 * leading, doubled or trailing separator is noticed. ProgramGroup builds on them without touching
 * the disk, and ProgramGroupToMake adds the search for links.
 */
#include "installer/names/disc_names.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>

#include "platform/codepage.h"
#include "platform/paths.h"
#include "platform/shell.h"

namespace installer::names {
namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

bool IsControl(char c) {
  // Without the cast, bytes from 0x80 up would be negative where char is signed and count as
  // control characters.
  return static_cast<unsigned char>(c) < 0x20;
}

bool IsDotPart(std::string_view part) {
  return part == "." || part == "..";
}

// Calls `each` with every part between separators (empty ones too); false as soon as it does.
template <class Each>
bool EveryPart(std::string_view path, Each each) {
  std::size_t start = 0;
  // Runs one step past the end to hand on the last part: "a\" gives "a" and "", and an empty path
  // gives one empty part.
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || IsSeparator(path[i])) {
      if (!each(path.substr(start, i - start))) return false;
      start = i + 1;
    }
  }
  return true;
}

// The user's folder in the code-page form of the lists, without making it.
std::string FolderText(platform::shell::SpecialFolder which) {
  return platform::codepage::FileNameToAnsi(platform::shell::SpecialFolderLocation(which));
}

// `path` is `folder` or lies below it; Windows names compare without case.
bool IsAtOrBelow(const std::string& path, const std::string& folder) {
  // The character after the folder must be a separator, or "Startup2" would count as lying in
  // "Startup".
  return path.size() >= folder.size() &&
         strncasecmp(path.c_str(), folder.c_str(), folder.size()) == 0 &&
         (path.size() == folder.size() || path[folder.size()] == '\\');
}

}  // namespace

bool IsPlainName(std::string_view name) {
  return !name.empty() && !IsDotPart(name) && std::none_of(name.begin(), name.end(), [](char c) {
    return IsSeparator(c) || c == ':' || IsControl(c);
  });
}

bool IsRelativeName(std::string_view name) {
  return EveryPart(name, IsPlainName);
}

bool HasOnlyRealParts(std::string_view path) {
  return std::none_of(path.begin(), path.end(), IsControl) &&
         EveryPart(path, [](std::string_view part) { return !IsDotPart(part); });
}

platform::Result<std::string> ProgramGroup(std::string_view group_text) {
  if (!IsRelativeName(group_text)) {
    return platform::Error{"\"" + std::string(group_text) +
                           "\" is not a folder name inside the start menu's programs"};
  }
  std::string group = FolderText(platform::shell::SpecialFolder::Programs) + "\\";
  // IsAtOrBelow and PassesThroughLink know only "\", so a "/" left in would hide "Startup/x" from
  // the test below.
  for (char c : group_text) group += IsSeparator(c) ? '\\' : c;
  // Startup lies among the program groups, but what is put there starts at every logon.
  if (IsAtOrBelow(group, FolderText(platform::shell::SpecialFolder::Startup))) {
    return platform::Error{"\"" + std::string(group_text) + "\" names the Startup folder"};
  }
  return group;
}

platform::Result<std::string> ProgramGroupToMake(std::string_view group_text) {
  auto group = ProgramGroup(group_text);
  if (group && PassesThroughLink(FolderText(platform::shell::SpecialFolder::Programs), *group)) {
    return platform::Error{"\"" + std::string(group_text) + "\" is reached through a link"};
  }
  return group;
}

bool PassesThroughLink(const std::string& root, const std::string& path) {
  std::string level = path;
  // Goes from the path upwards and stops before the root: for root "C:\P" and path "C:\P\a\b" it
  // looks at "b", then "a". A level that does not exist yet counts as no link.
  while (level.size() > root.size()) {
    struct stat info {};
    // lstat looks at the link itself, where stat would follow it and never report one.
    if (::lstat(platform::paths::AnsiToHostPath(level).c_str(), &info) == 0 &&
        S_ISLNK(info.st_mode))
      return true;
    const std::size_t cut = level.rfind('\\');
    if (cut == std::string::npos) break;
    level.resize(cut);
  }
  return false;
}

}  // namespace installer::names
