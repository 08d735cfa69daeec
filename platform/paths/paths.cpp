#include "platform/paths.h"

#include <dirent.h>
#include <strings.h>

#include <cstdlib>
#include <system_error>
#include <vector>

#include "platform/codepage.h"

namespace platform::paths {
namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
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

// Finds `name` in `folder`, exactly first, else ignoring case; nullopt when neither exists.
std::optional<std::string> FindComponent(const fs::path& folder, const std::string& name) {
  std::error_code ec;
  if (fs::symlink_status(folder / name, ec).type() != fs::file_type::not_found && !ec) return name;
  // The folder's own listing, compared in place: a miss in a folder of hundreds of files makes no
  // path per entry.
  DIR* listing = opendir(folder.empty() ? "." : folder.c_str());
  if (!listing) return std::nullopt;
  std::optional<std::string> found;
  while (const dirent* entry = readdir(listing)) {
    if (strcasecmp(entry->d_name, name.c_str()) == 0) {
      found = entry->d_name;
      break;
    }
  }
  closedir(listing);
  return found;
}

// Appends components to `base`, each matched without regard to case while the folders exist.
fs::path AppendMatched(fs::path base, const std::vector<std::string>& parts) {
  bool matching = true;
  for (const std::string& part : parts) {
    if (matching && part != "..") {
      if (auto found = FindComponent(base, part)) {
        base /= *found;
        continue;
      }
      matching = false;
    }
    base /= part;
  }
  return base;
}

bool IsWithin(const fs::path& folder, const fs::path& candidate) {
  auto [folder_end, candidate_it] =
      std::mismatch(folder.begin(), folder.end(), candidate.begin(), candidate.end());
  return folder_end == folder.end();
}

}  // namespace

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

struct Resolved {
  fs::path as_named;  // the folder with the name's parts appended, matched without case
  fs::path real;      // the same with every link among its existing parts followed
};

std::optional<Resolved> Resolve(const fs::path& folder, std::string_view name) {
  if (folder.empty() || folder.is_relative() || !IsContainedName(name)) return std::nullopt;
  fs::path result = AppendMatched(folder, Components(name));
  std::error_code ec;
  fs::path real_folder = fs::weakly_canonical(folder, ec);
  if (ec) return std::nullopt;
  // weakly_canonical follows every link among the existing components of the result.
  fs::path real_result = fs::weakly_canonical(result, ec);
  if (ec || !IsWithin(real_folder, real_result)) return std::nullopt;
  return Resolved{std::move(result), std::move(real_result)};
}

}  // namespace

std::optional<fs::path> ResolveInside(const fs::path& folder, std::string_view name) {
  auto resolved = Resolve(folder, name);
  if (!resolved) return std::nullopt;
  return std::move(resolved->as_named);
}

std::optional<fs::path> RealPathInside(const fs::path& folder, std::string_view name) {
  auto resolved = Resolve(folder, name);
  if (!resolved) return std::nullopt;
  return std::move(resolved->real);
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
