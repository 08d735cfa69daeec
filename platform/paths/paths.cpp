#include "platform/paths.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "platform/codepage.h"

namespace platform::paths {
namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

char FoldCase(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Splits on "\" and "/", dropping empty pieces and "." pieces.
std::vector<std::string> Components(std::string_view path) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || IsSeparator(path[i])) {
      std::string_view piece = path.substr(start, i - start);
      if (!piece.empty() && piece != ".") parts.emplace_back(piece);
      start = i + 1;
    }
  }
  return parts;
}

// ASCII letters in lower case: the one case-blind comparison here, so that matching a part and
// FolderNames agree, and neither depends on the process's locale.
std::string Folded(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) c = FoldCase(c);
  return folded;
}

struct Component {
  std::string name;   // as it is on disk, or as written when it is missing
  bool link = false;  // an existing symbolic link
};

// `folder` + "/" + `name`, as fs::path's "/" joins them, without taking the folder apart again.
void Join(std::string& folder, std::string_view name) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  folder += name;
}

// Finds `name` in `folder`: the exact name first, with one lstat, and only when that is missing a
// listing of the folder compared in place (a miss in a folder of hundreds of files makes no path
// per entry). nullopt when neither exists.
std::optional<Component> FindComponent(const std::string& folder, const std::string& name) {
  struct stat info {};
  std::string path = folder;
  Join(path, name);
  if (::lstat(path.c_str(), &info) == 0) return Component{name, S_ISLNK(info.st_mode)};
  DIR* listing = opendir(folder.empty() ? "." : folder.c_str());
  if (!listing) return std::nullopt;
  std::optional<Component> found;
  while (const dirent* entry = readdir(listing)) {
    if (!SameIgnoringCase(entry->d_name, name)) continue;
    found = Component{entry->d_name, entry->d_type == DT_LNK};
    if (entry->d_type == DT_UNKNOWN) {  // file systems that do not say what an entry is
      path = folder;
      Join(path, entry->d_name);
      found->link = ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
    }
    break;
  }
  closedir(listing);
  return found;
}

// The components appended to `base`, each matched without regard to case while the folders
// exist; the first missing one and all after it as written.
std::vector<Component> MatchComponents(const fs::path& base,
                                       const std::vector<std::string>& parts) {
  std::vector<Component> matched;
  matched.reserve(parts.size());
  std::string folder = base.native();
  bool matching = true;
  for (const std::string& part : parts) {
    if (matching && part != "..") {
      if (auto found = FindComponent(folder, part)) {
        Join(folder, found->name);
        matched.push_back(std::move(*found));
        continue;
      }
      matching = false;
    }
    matched.push_back({part});
  }
  return matched;
}

fs::path Appended(const fs::path& base, const std::vector<Component>& parts) {
  std::string path = base.native();
  for (const Component& part : parts) Join(path, part.name);
  return path;
}

fs::path AppendMatched(const fs::path& base, const std::vector<std::string>& parts) {
  return Appended(base, MatchComponents(base, parts));
}

bool IsWithin(const fs::path& folder, const fs::path& candidate) {
  auto [folder_end, candidate_it] =
      std::mismatch(folder.begin(), folder.end(), candidate.begin(), candidate.end());
  return folder_end == folder.end();
}

}  // namespace

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k) {
    if (FoldCase(a[k]) != FoldCase(b[k])) return false;
  }
  return true;
}

fs::path FakeRoot() {
  if (const char* root = std::getenv("CASTELLAN_ROOT"); root && *root) return root;
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
    return fs::path(data) / "castellan" / "root";
  const char* home = std::getenv("HOME");
  return fs::path(home && *home ? home : "/tmp") / ".local" / "share" / "castellan" / "root";
}

bool HasDrive(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

fs::path ToHostPath(std::string_view windows_path) {
  if (HasDrive(windows_path)) {
    char drive = static_cast<char>(windows_path[0] | 0x20);
    fs::path base = FakeRoot() / (std::string("drive_") + drive);
    return AppendMatched(base, Components(windows_path.substr(2)));
  }
  if (!windows_path.empty() && IsSeparator(windows_path[0]))
    return AppendMatched(FakeRoot() / "drive_c", Components(windows_path));
  return AppendMatched(fs::path(), Components(windows_path));
}

std::optional<std::string> ToWindowsPath(const fs::path& host_path) {
  fs::path root = FakeRoot().lexically_normal();
  fs::path path = host_path.lexically_normal();
  if (!IsWithin(root, path)) return std::nullopt;
  fs::path rest = path.lexically_relative(root);
  auto it = rest.begin();
  if (it == rest.end()) return std::nullopt;
  std::string drive = it->string();
  if (drive.size() != 7 || drive.rfind("drive_", 0) != 0) return std::nullopt;
  std::string result(1, static_cast<char>(drive[6] & ~0x20));
  result += ":";
  bool any = false;
  for (++it; it != rest.end(); ++it) {
    if (it->empty()) continue;
    result += '\\';
    result += it->string();
    any = true;
  }
  if (!any) result += "\\";
  return result;
}

fs::path AnsiToHostPath(std::string_view ansi_path) {
  return ToHostPath(codepage::AnsiToFileName(ansi_path));
}

std::optional<std::string> HostToAnsiPath(const fs::path& host_path) {
  auto windows = ToWindowsPath(host_path);
  if (!windows) return std::nullopt;
  return codepage::FileNameToAnsi(*windows);
}

bool IsContainedName(std::string_view name) {
  bool names_something = false;
  size_t start = 0;
  for (size_t i = 0; i <= name.size(); ++i) {
    if (i < name.size() && !IsSeparator(name[i])) continue;
    std::string_view piece = name.substr(start, i - start);
    // Any part is checked, not only the first: once "." parts are dropped, a drive or a root
    // further on would be where the name starts.
    if (piece == ".." || HasDrive(piece)) return false;
    // A separator at the start or right after another one begins a root; one at the end does not.
    if (piece.empty() && i < name.size()) return false;
    // A name of nothing but "." parts names the folder itself, not a file in it.
    if (!piece.empty() && piece != ".") names_something = true;
    start = i + 1;
  }
  return names_something;
}

namespace {

// The folder's own real path, every link in it followed: realpath for a folder that is there,
// weakly_canonical (slower) for one that is not made yet.
std::optional<fs::path> RealFolder(const fs::path& folder) {
  if (char* real = ::realpath(folder.c_str(), nullptr)) {
    fs::path result(real);
    std::free(real);
    return result;
  }
  std::error_code ec;
  fs::path real = fs::weakly_canonical(folder, ec);
  if (ec) return std::nullopt;
  return real;
}

struct Resolved {
  fs::path as_named;  // the folder with the name's parts appended, matched without case
  fs::path real;      // the same with every link among its existing parts followed, when asked
};

// The name matched under the folder; nullopt when it breaks the containment rule or a link among
// its parts leads out of the folder.
std::optional<Resolved> Resolve(const fs::path& folder, std::string_view name, bool want_real) {
  if (folder.empty() || folder.is_relative() || !IsContainedName(name)) return std::nullopt;
  const std::vector<Component> matched = MatchComponents(folder, Components(name));
  Resolved resolved{Appended(folder, matched), {}};
  // Parts that are no links, none of them "..", stay inside the folder as they are written: only
  // a name that meets a link needs the real paths compared.
  const bool linked =
      std::any_of(matched.begin(), matched.end(), [](const Component& part) { return part.link; });
  if (!linked && !want_real) return resolved;
  auto real_folder = RealFolder(folder);
  if (!real_folder) return std::nullopt;
  if (!linked) {
    resolved.real = Appended(*real_folder, matched);
    return resolved;
  }
  // weakly_canonical follows every link among the existing components of the result.
  std::error_code ec;
  resolved.real = fs::weakly_canonical(resolved.as_named, ec);
  if (ec || !IsWithin(*real_folder, resolved.real)) return std::nullopt;
  return resolved;
}

}  // namespace

std::optional<fs::path> ResolveInside(const fs::path& folder, std::string_view name) {
  auto resolved = Resolve(folder, name, false);
  if (!resolved) return std::nullopt;
  return std::move(resolved->as_named);
}

std::optional<fs::path> RealPathInside(const fs::path& folder, std::string_view name) {
  auto resolved = Resolve(folder, name, true);
  if (!resolved) return std::nullopt;
  return std::move(resolved->real);
}

FolderNames::FolderNames(const fs::path& folder) {
  DIR* listing = opendir(folder.c_str());
  if (!listing) return;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(listing);
    if (!entry) break;
    folded_.insert(Folded(entry->d_name));
  }
  // A listing cut short by an error holds no proof that a name is missing.
  listed_ = errno == 0;
  closedir(listing);
}

bool FolderNames::MayHold(std::string_view name) const {
  // A name that breaks the containment rule is the lookup's to refuse (and its caller's to log).
  if (!listed_ || !IsContainedName(name)) return true;
  return folded_.count(Folded(Components(name).front())) != 0;
}

std::string JoinWindows(std::string_view left, std::string_view right) {
  std::string result(left);
  if (!result.empty() && !IsSeparator(result.back())) result += '\\';
  size_t skip = 0;
  while (skip < right.size() && IsSeparator(right[skip])) ++skip;
  result += right.substr(skip);
  return result;
}

}  // namespace platform::paths
