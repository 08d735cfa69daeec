#include "installer/removal/removal.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <utility>

#include "installer/names/disc_names.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "platform/shell.h"

namespace installer {
namespace {

namespace fs = std::filesystem;
namespace paths = platform::paths;
namespace shell = platform::shell;

constexpr int kPasses = 64;

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// "C:/x\\y\\" -> "C:\x\y": one separator kind, none repeated or trailing.
std::string Normalize(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (IsSeparator(c)) {
      if (!out.empty() && out.back() != '\\') out += '\\';
    } else {
      out += c;
    }
  }
  while (out.size() > 3 && out.back() == '\\') out.pop_back();
  return out;
}

// The rules every path of a list passes before anything is done to it (no "." or ".." part, no
// control character: a NUL would also cut the path short on its way to the disk).
bool IsListPath(const std::string& path) {
  return names::HasOnlyRealParts(path);
}

// An entry written with a trailing separator names a folder (install.log records folders so): a
// file found at that place is someone else's and stays.
bool NamesFolder(const std::string& entry) {
  return !entry.empty() && IsSeparator(entry.back());
}

// True when `path` is `folder` or lies below it (Windows paths compare without case).
bool IsAtOrBelow(const std::string& path, const std::string& folder) {
  if (folder.empty() || path.size() < folder.size()) return false;
  if (strncasecmp(path.c_str(), folder.c_str(), folder.size()) != 0) return false;
  return path.size() == folder.size() || path[folder.size()] == '\\';
}

bool IsStrictlyBelow(const std::string& path, const std::string& folder) {
  return path.size() > folder.size() && IsAtOrBelow(path, folder);
}

// The user's folder in the same code-page form as the lists.
std::string SpecialFolder(shell::SpecialFolder which) {
  auto path = shell::SpecialFolderPath(which);
  return path ? Normalize(platform::codepage::FileNameToAnsi(*path)) : std::string();
}

// Either path lies at or below the other.
bool Overlap(const std::string& a, const std::string& b) {
  return IsAtOrBelow(a, b) || IsAtOrBelow(b, a);
}

// The game's program group, or empty when the name could reach anything else.
std::string OwnGroup(const std::string& group_text) {
  auto group = names::ProgramGroup(group_text);
  return group ? *group : std::string();
}

// The full paths of the game's desktop shortcuts; texts that are not one plain name are dropped.
std::vector<std::string> OwnLinks(const std::string& desktop,
                                  const std::vector<std::string>& texts) {
  std::vector<std::string> links;
  for (const std::string& text : texts) {
    if (!desktop.empty() && names::IsPlainName(text))
      links.push_back(desktop + "\\" + text + ".lnk");
  }
  return links;
}

// No link among the components between the allowed root and the path's folder may lead out of
// that root: the real location of the containing folder must still lie below the root.
bool ParentStaysInside(const std::string& windows_path, const std::string& root) {
  if (strcasecmp(windows_path.c_str(), root.c_str()) == 0) return true;
  fs::path host = paths::AnsiToHostPath(windows_path);
  std::error_code ec;
  fs::path real_root = fs::weakly_canonical(paths::AnsiToHostPath(root), ec);
  if (ec) return false;
  fs::path real_parent = fs::weakly_canonical(host.parent_path(), ec);
  if (ec) return false;
  // Names compare without case, as on Windows, for the parts that do not exist yet.
  auto [root_end, unused] = std::mismatch(
      real_root.begin(), real_root.end(), real_parent.begin(), real_parent.end(),
      [](const fs::path& a, const fs::path& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; });
  return root_end == real_root.end();
}

enum class Kind { Missing, Folder, Other };

Kind KindOf(const fs::path& host) {
  struct stat info {};
  if (::lstat(host.c_str(), &info) != 0) return Kind::Missing;
  return S_ISDIR(info.st_mode) ? Kind::Folder : Kind::Other;
}

// Removes a folder tree without following links; directories are made writable first so
// read-only content goes too.
bool RemoveTree(const fs::path& host) {
  if (KindOf(host) != Kind::Folder) return ::unlink(host.c_str()) == 0;
  ::chmod(host.c_str(), 0700);
  std::error_code ec;
  std::vector<fs::path> children;
  for (fs::directory_iterator it(host, ec), end; !ec && it != end; it.increment(ec))
    children.push_back(it->path());
  bool ok = !ec;
  for (const fs::path& child : children) ok = RemoveTree(child) && ok;
  return ::rmdir(host.c_str()) == 0 && ok;
}

}  // namespace

RemovalScope::RemovalScope(std::string install_folder)
    : install_folder_(Normalize(install_folder)),
      valid_(install_folder_.size() > 3 && paths::HasDrive(install_folder_) &&
             IsListPath(install_folder_)) {}

RemovalScope::RemovalScope(std::string install_folder, const OwnShortcuts& own)
    : RemovalScope(std::move(install_folder)) {
  desktop_ = SpecialFolder(shell::SpecialFolder::Desktop);
  programs_ = SpecialFolder(shell::SpecialFolder::Programs);
  if (!programs_.empty()) own_group_ = OwnGroup(own.group);
  own_links_ = OwnLinks(desktop_, own.desktop);
  // Without the user's folders nothing could tell their content from the game's.
  if (desktop_.empty() || programs_.empty()) valid_ = false;
}

bool RemovalScope::IsUserFolderPath(const std::string& path) const {
  return Overlap(path, desktop_) || Overlap(path, programs_);
}

bool RemovalScope::AllowsOwnShortcut(const std::string& path) const {
  if (!own_group_.empty() && IsAtOrBelow(path, own_group_)) {
    // The group itself may be a link (it goes as a link); nothing is reached through one.
    return strcasecmp(path.c_str(), own_group_.c_str()) == 0 ||
           (!names::PassesThroughLink(programs_, own_group_) &&
            ParentStaysInside(path, own_group_));
  }
  return std::any_of(own_links_.begin(), own_links_.end(),
                     [&](const std::string& link) {
                       return strcasecmp(link.c_str(), path.c_str()) == 0;
                     }) &&
         ParentStaysInside(path, desktop_);
}

std::string RemovalScope::Resolve(const std::string& entry) const {
  if (entry.size() > 3 && entry[1] == ':') return entry;
  return install_folder_ + "\\" + entry;
}

bool RemovalScope::Allows(const std::string& windows_path) const {
  if (!valid_ || !IsListPath(windows_path)) return false;
  std::string path = Normalize(windows_path);
  if (IsUserFolderPath(path)) return AllowsOwnShortcut(path);
  if (IsAtOrBelow(path, install_folder_)) return ParentStaysInside(path, install_folder_);
  return false;
}

bool RemovalScope::IsFolderAbove(const std::string& windows_path) const {
  if (!valid_ || !IsListPath(windows_path)) return false;
  const std::string path = Normalize(windows_path);
  if (path.size() <= 3) return false;
  return IsStrictlyBelow(install_folder_, path) ||
         (!own_group_.empty() && IsStrictlyBelow(own_group_, path) &&
          IsStrictlyBelow(path, programs_));
}

bool RemoveListedFoldersAbove(const RemovalScope& scope, const std::vector<std::string>& entries) {
  std::vector<std::string> folders;
  for (const std::string& entry : entries) {
    if (scope.IsFolderAbove(scope.Resolve(entry)))
      folders.push_back(Normalize(scope.Resolve(entry)));
  }
  // Innermost first; rmdir takes only an empty folder and never a link.
  std::sort(folders.begin(), folders.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  bool removed_any = false;
  for (const std::string& folder : folders) {
    if (::rmdir(paths::AnsiToHostPath(folder).c_str()) == 0) removed_any = true;
  }
  return removed_any;
}

RemovalReport RemoveListedPaths(const RemovalScope& scope, const std::vector<std::string>& entries,
                                const std::set<std::string>& kept) {
  RemovalReport report;
  struct Target {
    std::string path;  // allowed, resolved
    bool folder_only;  // the entry names a folder: a file in its place is not removed
  };
  std::vector<Target> targets;  // in list order
  for (const std::string& entry : entries) {
    const std::string resolved = scope.Resolve(entry);
    std::string path = Normalize(resolved);
    if (scope.Allows(path)) {
      targets.push_back({path, NamesFolder(resolved)});
    } else if (!scope.IsFolderAbove(path)) {
      report.refused.push_back(entry);
    }
  }
  auto is_kept = [&](const std::string& path) {
    return std::any_of(kept.begin(), kept.end(), [&](const std::string& k) {
      return strcasecmp(Normalize(k).c_str(), path.c_str()) == 0;
    });
  };
  for (int pass = 0; pass < kPasses; ++pass) {
    bool removed_any = false;
    for (auto it = targets.rbegin(); it != targets.rend(); ++it) {
      const std::string& path = it->path;
      fs::path host = paths::AnsiToHostPath(path);
      if (!it->folder_only && !is_kept(path) && KindOf(host) == Kind::Other &&
          ::unlink(host.c_str()) == 0)
        removed_any = true;
      // Containing folders, innermost first, inside the game's folder only: elsewhere a folder
      // goes only when the list names it, so one that was there before stays.
      for (std::string folder = path.substr(0, path.rfind('\\'));
           folder.size() > 2 && IsAtOrBelow(folder, scope.install_folder()) && !is_kept(folder) &&
           scope.Allows(folder);
           folder = folder.substr(0, folder.rfind('\\'))) {
        if (::rmdir(paths::AnsiToHostPath(folder).c_str()) == 0) removed_any = true;
        if (folder.find('\\') == std::string::npos) break;
      }
      if (!is_kept(path) && KindOf(host) == Kind::Folder && ::rmdir(host.c_str()) == 0)
        removed_any = true;
    }
    if (RemoveListedFoldersAbove(scope, entries)) removed_any = true;
    if (!removed_any) break;
  }
  // Folders may rightly stay (they still hold files that the list does not name, such as
  // install.log or the player's saves); a listed file that is still there did fail.
  for (const Target& target : targets)
    if (!target.folder_only && !is_kept(target.path) &&
        KindOf(paths::AnsiToHostPath(target.path)) == Kind::Other &&
        std::find(report.remaining.begin(), report.remaining.end(), target.path) ==
            report.remaining.end())
      report.remaining.push_back(target.path);
  return report;
}

bool DeleteFileOrTree(const RemovalScope& scope, const std::string& windows_path) {
  std::string path = Normalize(windows_path);
  if (!scope.Allows(path)) return false;
  fs::path host = paths::AnsiToHostPath(path);
  switch (KindOf(host)) {
    case Kind::Missing:
      return true;
    case Kind::Other:
      return !NamesFolder(windows_path) && ::unlink(host.c_str()) == 0;
    case Kind::Folder:
      return RemoveTree(host);
  }
  return false;
}

}  // namespace installer
