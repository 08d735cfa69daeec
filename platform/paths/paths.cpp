#include "platform/paths.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <list>
#include <mutex>
#include <system_error>
#include <unordered_map>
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

// A folder's identity and the times its entries last changed: while they stay the same, so do
// its names. Linux's file systems give a change made after these times were read newer times
// (not merely the same clock tick), so another program's change is seen at the next look.
struct Stamp {
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified{};
  timespec changed{};

  bool SameFolder(const Stamp& other) const {
    return device == other.device && inode == other.inode;
  }
  bool operator==(const Stamp& other) const {
    return SameFolder(other) && modified.tv_sec == other.modified.tv_sec &&
           modified.tv_nsec == other.modified.tv_nsec && changed.tv_sec == other.changed.tv_sec &&
           changed.tv_nsec == other.changed.tv_nsec;
  }
};

Stamp StampOf(const struct stat& info) {
  return {info.st_dev, info.st_ino, info.st_mtim, info.st_ctim};
}

std::optional<Stamp> FolderStamp(const std::string& folder) {
  struct stat info {};
  if (::stat(folder.empty() ? "." : folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    return std::nullopt;
  return StampOf(info);
}

// One name our own change made or removed in a folder.
struct NameChange {
  std::string name;
  bool made;
};

// The names of the folders looked in lately, each with the stamp it had when listed, so that a
// run of new names in one folder costs one listing, not one each. Listings are kept by the
// folder's identity, not its path, so a relative path means the folder it named when looked in.
class Listings {
 public:
  // The name on disk that `name` matches whatever its case, listing the folder again when its
  // stamp is not the one listed; nullopt when there is none or the folder cannot be listed.
  std::optional<std::string> Match(const std::string& folder, const std::string& name) {
    const std::optional<Stamp> now = FolderStamp(folder);
    if (!now) return std::nullopt;
    std::lock_guard lock(mutex_);
    Listing* listing = Find(*now);
    if (listing == nullptr || !(listing->stamp == *now)) listing = List(folder, listing);
    if (listing == nullptr) return std::nullopt;
    auto found = listing->names.find(Folded(name));
    if (found == listing->names.end()) return std::nullopt;
    return found->second;
  }

  // Our own entries made or removed in the folder while its stamp went from `before` to `after`:
  // the listing follows when it was the folder's listing at `before`, so the change is ours alone.
  void Changed(const Stamp& before, const Stamp& after, const std::vector<NameChange>& changes) {
    std::lock_guard lock(mutex_);
    Listing* listing = Find(before);
    if (listing == nullptr || !(listing->stamp == before) || !after.SameFolder(before)) return;
    for (const NameChange& change : changes) {
      auto [first, last] = listing->names.equal_range(Folded(change.name));
      auto same =
          std::find_if(first, last, [&](const auto& entry) { return entry.second == change.name; });
      if (change.made && same == last) listing->names.emplace(Folded(change.name), change.name);
      if (!change.made && same != last) listing->names.erase(same);
    }
    listing->stamp = after;
  }

 private:
  struct Listing {
    Stamp stamp;
    // Folded name -> name on disk; another program may have made names that differ only in case.
    std::unordered_multimap<std::string, std::string> names;
  };
  // Folders a run of lookups moves between (a cache folder, its sub-folders, the game folder);
  // the one looked in longest ago gives way.
  static constexpr size_t kFolders = 8;

  Listing* Find(const Stamp& stamp) {
    auto it = std::find_if(listings_.begin(), listings_.end(),
                           [&](const Listing& listing) { return listing.stamp.SameFolder(stamp); });
    if (it == listings_.end()) return nullptr;
    // The folder looked in last comes first.
    std::rotate(listings_.begin(), it, std::next(it));
    return &listings_.front();
  }

  // Lists `folder` into `reuse` (its old listing) or a new place; nullptr when it cannot be
  // listed whole. The stamp is read from the open folder before its names, so a change made
  // while it is listed shows as a new stamp at the next look.
  Listing* List(const std::string& folder, Listing* reuse) {
    DIR* handle = opendir(folder.empty() ? "." : folder.c_str());
    if (!handle) return nullptr;
    struct stat info {};
    Listing listing;
    bool whole = ::fstat(dirfd(handle), &info) == 0;
    listing.stamp = StampOf(info);
    while (whole) {
      errno = 0;
      const dirent* entry = readdir(handle);
      if (!entry) {
        whole = errno == 0;
        break;
      }
      listing.names.emplace(Folded(entry->d_name), entry->d_name);
    }
    closedir(handle);
    if (!whole) return nullptr;
    if (reuse == nullptr) {
      if (listings_.size() == kFolders) listings_.pop_back();
      listings_.emplace_front();
      reuse = &listings_.front();
    }
    *reuse = std::move(listing);
    return reuse;
  }

  std::mutex mutex_;
  std::list<Listing> listings_;
};

Listings& RecentListings() {
  static Listings listings;
  return listings;
}

// Finds `name` in `folder`: the exact name first, with one lstat, and only when that is missing
// the folder's names, listed once while the folder does not change. nullopt when neither exists.
std::optional<Component> FindComponent(const std::string& folder, const std::string& name) {
  struct stat info {};
  std::string path = folder;
  Join(path, name);
  if (::lstat(path.c_str(), &info) == 0) return Component{name, S_ISLNK(info.st_mode)};
  std::optional<std::string> on_disk = RecentListings().Match(folder, name);
  if (!on_disk) return std::nullopt;
  path = folder;
  Join(path, *on_disk);
  // Gone since the folder was listed: its stamp will tell at the next look.
  if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
  return Component{std::move(*on_disk), S_ISLNK(info.st_mode)};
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
    if (i < name.size() && !IsSeparator(name[i])) {
      // A NUL would end the name early where the disk sees it ("..\0x" as ".."), and no name
      // of a file holds another control character.
      const auto c = static_cast<unsigned char>(name[i]);
      if (c < 0x20 || c == 0x7F) return false;
      continue;
    }
    std::string_view piece = name.substr(start, i - start);
    // Any part is checked, not only the first: once "." parts are dropped, a drive further on
    // would be where the name starts.
    if (piece == ".." || HasDrive(piece)) return false;
    // A separator before anything is named begins a root ("\x", ".\\x"); after a part, an
    // empty part is no root and collapses.
    if (piece.empty() && i < name.size() && !names_something) return false;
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

// True when `name` matched under the folder stays inside it; every link among the parts is
// followed, and one that leads nowhere is refused: a write through it would make its target,
// wherever that is.
bool StaysInside(const fs::path& folder, const std::vector<Component>& matched) {
  // Parts that are no links, none of them "..", stay inside the folder as they are written: only
  // a name that meets a link needs the real paths compared.
  auto last_link = std::find_if(matched.rbegin(), matched.rend(),
                                [](const Component& part) { return part.link; });
  if (last_link == matched.rend()) return true;
  auto real_folder = RealFolder(folder);
  if (!real_folder) return false;
  // Up to the last link every part exists, so canonical follows them all, or fails for a link
  // that leads nowhere (or round in a loop); the parts after it are no links.
  const auto through = last_link.base();
  std::error_code ec;
  fs::path real =
      fs::canonical(Appended(folder, std::vector<Component>(matched.begin(), through)), ec);
  if (ec) return false;
  return IsWithin(*real_folder, Appended(real, std::vector<Component>(through, matched.end())));
}

std::optional<fs::path> Resolve(const fs::path& folder, std::string_view name) {
  if (folder.empty() || folder.is_relative() || !IsContainedName(name)) return std::nullopt;
  const std::vector<Component> matched = MatchComponents(folder, Components(name));
  if (!StaysInside(folder, matched)) return std::nullopt;
  return Appended(folder, matched);
}

}  // namespace

std::optional<std::string> InsidePath::Below() const {
  const std::string& whole = native();
  std::string base = folder_.native();
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  if (whole.compare(0, base.size(), base) != 0) return std::nullopt;
  if (whole.size() == base.size()) return std::string();
  if (base != "/" && whole[base.size()] != '/') return std::nullopt;
  std::string below = whole.substr(base.size());
  below.erase(0, below.find_first_not_of('/'));
  return below;
}

InsidePath InsidePath::Holder() const {
  const std::optional<std::string> below = Below();
  if (!below || below->empty() || below->find('/') == std::string::npos) return {folder_, folder_};
  return {folder_, parent_path()};
}

std::optional<InsidePath> ResolveInside(const fs::path& folder, std::string_view name) {
  auto resolved = Resolve(folder, name);
  if (!resolved) return std::nullopt;
  return InsidePath(folder, std::move(*resolved));
}

std::optional<InsidePath> ResolveInside(const InsidePath& folder, std::string_view name) {
  auto resolved = Resolve(folder, name);
  if (!resolved) return std::nullopt;
  return InsidePath(folder.folder(), std::move(*resolved));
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

namespace {

std::string FolderOf(const fs::path& path) {
  return path.has_parent_path() ? path.parent_path().native() : std::string();
}

bool ChangeKnown(const fs::path& path, const std::function<bool()>& change, bool makes) {
  const std::string folder = FolderOf(path);
  const std::optional<Stamp> before = FolderStamp(folder);
  if (!change()) return false;
  const std::optional<Stamp> after = FolderStamp(folder);
  if (before && after)
    RecentListings().Changed(*before, *after, {{path.filename().native(), makes}});
  return true;
}

}  // namespace

bool CreateKnown(const fs::path& path, const std::function<bool()>& create) {
  return ChangeKnown(path, create, true);
}

bool RemoveKnown(const fs::path& path, const std::function<bool()>& remove) {
  return ChangeKnown(path, remove, false);
}

bool RenameKnown(const fs::path& from, const fs::path& to) {
  return RenameKnown(from, to, [&] { return ::rename(from.c_str(), to.c_str()) == 0; });
}

bool RenameKnown(const fs::path& from, const fs::path& to, const std::function<bool()>& rename) {
  const std::string from_folder = FolderOf(from);
  const std::string to_folder = FolderOf(to);
  const std::optional<Stamp> from_before = FolderStamp(from_folder);
  const std::optional<Stamp> to_before = FolderStamp(to_folder);
  if (!rename()) return false;
  const std::optional<Stamp> from_after = FolderStamp(from_folder);
  const std::optional<Stamp> to_after = FolderStamp(to_folder);
  const NameChange removed{from.filename().native(), false};
  const NameChange made{to.filename().native(), true};
  if (from_before && to_before && from_before->SameFolder(*to_before)) {
    if (from_after) RecentListings().Changed(*from_before, *from_after, {removed, made});
  } else {
    if (from_before && from_after) RecentListings().Changed(*from_before, *from_after, {removed});
    if (to_before && to_after) RecentListings().Changed(*to_before, *to_after, {made});
  }
  return true;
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
