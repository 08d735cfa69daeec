// Windows-form paths on a Linux file system.
//
// The system names files the Windows way: "C:\Games\Castellan\Data", "Internet\Cash\x.zep".
// Absolute paths live under a fake root folder (drive C: is <root>/drive_c); relative paths
// resolve against the process's current folder. "\" and "/" both separate, and an existing
// component is found whatever its case, as on Windows.
//
// Every name that arrives from outside (a page, an answer, an archive, install.log, a cookie
// name, a config file) goes through IsContainedName / ResolveInside before it touches the disk,
// and the InsidePath that ResolveInside gives is what platform::files opens it by.
//
// A name missing from a folder is looked for, whatever its case, in the folder's names, listed
// once and kept while the folder's identity and modification times stay the same (for the last
// few folders looked in), so a run of new names in one folder costs no listing each. A folder
// changed by another program is listed again at the next look; one changed by our own creation
// keeps its listing when the creation (or removal, or rename) goes through CreateKnown
// (RemoveKnown, RenameKnown).
//
// Thread-safe: the kept listings are shared under a lock (a FolderNames belongs to its owner).
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace platform::paths {

namespace fs = std::filesystem;

// The fake root: $CASTELLAN_ROOT, else $XDG_DATA_HOME/castellan/root, else
// ~/.local/share/castellan/root. Read anew on every call so tests can point it elsewhere.
fs::path FakeRoot();

// True when `path` names a drive ("C:..."), the way Windows tells an absolute path.
bool HasDrive(std::string_view path);

// Maps a Windows-form path to the Linux path that stands for it. Drive paths map under the fake
// root, a leading separator means the root of drive C:, anything else stays relative. Existing
// components are matched without regard to case; the first missing one and all after it are
// kept as written.
fs::path ToHostPath(std::string_view windows_path);

// The Windows form of a Linux path under the fake root ("<root>/drive_c/Games" -> "C:\Games");
// nullopt when the path is not under the fake root.
std::optional<std::string> ToWindowsPath(const fs::path& host_path);

// The containment rule for names from outside, with "\" and "/" alike: a name that names
// something (not only "." parts), and in none of its parts a drive ("C:", "c:x"), a ".." or a
// control character (a NUL among them, which would end the name early), and no separator at its
// start (a root). Empty parts ("a//b") are no root: they collapse, as "." parts do. Such a name
// stays inside whatever folder it is appended to, unless a link inside that folder leads out
// (ResolveInside checks that too).
bool IsContainedName(std::string_view name);

// A path resolved inside the folder it must stay in: the whole path, as every fs::path call sees
// it, and that folder. platform::files opens, writes, renames and removes it beneath the folder,
// following no link in any part below it, so that a folder swapped for a link after the check
// leads nowhere (the folder itself is the caller's own and is taken as it is).
class InsidePath : public fs::path {
 public:
  // `path` is `folder` or lies below it, both absolute.
  InsidePath(fs::path folder, fs::path path)
      : fs::path(std::move(path)), folder_(std::move(folder)) {}

  const fs::path& folder() const { return folder_; }
  // The parts below folder() ("" for the folder itself); nullopt when the path has been changed
  // so that it no longer lies there.
  std::optional<std::string> Below() const;
  // The folder that holds this path, kept beneath the same folder; folder() itself holds nothing
  // above it and gives itself.
  InsidePath Holder() const;

 private:
  fs::path folder_;
};

// Resolves `name` (Windows form, from outside) under `folder`, the absolute Linux path of the real
// folder it must stay in. nullopt when the name breaks the containment rule, when an existing
// component of the result is a symbolic link that leads outside `folder` or leads nowhere (a
// dangling link, which a write would follow out), and when `folder` is empty or relative: no base
// is an error, never "everything is inside".
std::optional<InsidePath> ResolveInside(const fs::path& folder, std::string_view name);

// The same under a folder that was itself resolved inside another: checked against `folder`,
// and opened beneath the outermost folder, so that no part below it may be a link either.
std::optional<InsidePath> ResolveInside(const InsidePath& folder, std::string_view name);

// True when the two texts are the same but for the case of ASCII letters: how an existing name
// is matched here, whatever the process's locale.
bool SameIgnoringCase(std::string_view a, std::string_view b);

// The names one folder holds at one moment, for a run of lookups that writes nothing there (one
// pass over a page): a name whose first part matches none of them, whatever its case, is missing,
// told without asking the disk again. A name the folder may hold is still looked up and checked by
// ResolveInside. What is added to the folder later is not seen: a snapshot
// serves one run and is thrown away. A folder that cannot be listed may hold any name.
class FolderNames {
 public:
  explicit FolderNames(const fs::path& folder);
  bool MayHold(std::string_view name) const;

 private:
  bool listed_ = false;
  std::unordered_set<std::string> folded_;  // every entry's name, its ASCII letters in lower case
};

// Runs `create`, which makes the entry `path` names in its folder (a file put in place by a
// rename, a folder) and answers whether it did. When the folder's kept listing was current just
// before, it takes the new name and the folder's new stamp, so the next new name there is looked
// for without listing the folder again. A change another program makes in the same moment may go
// unseen until the folder changes again, as it could between any lookup and the creation after it.
// The answer of `create`.
bool CreateKnown(const fs::path& path, const std::function<bool()>& create);

// The same for `remove`, which removes the entry `path` names (as it is on disk) from its folder.
bool RemoveKnown(const fs::path& path, const std::function<bool()>& remove);

// Renames `from` to `to` (a file written aside put in place, replacing whatever `to` named) and
// answers whether it did, with errno set when not. The kept listings of both folders (one, for a
// rename within a folder) follow as CreateKnown's and RemoveKnown's do.
bool RenameKnown(const fs::path& from, const fs::path& to);

// The same with `rename` doing the renaming (platform::files::Rename for names from outside).
bool RenameKnown(const fs::path& from, const fs::path& to, const std::function<bool()>& rename);

// The names rule (platform/codepage.h) for whole paths: a Windows-form path in the process's ANSI
// code page, as install.log, registry values and the installers' texts hold it, mapped like
// ToHostPath; and a Linux path under the fake root in that form (nullopt elsewhere).
fs::path AnsiToHostPath(std::string_view ansi_path);
std::optional<std::string> HostToAnsiPath(const fs::path& host_path);

// Joins Windows-form pieces with a single "\" between them.
std::string JoinWindows(std::string_view left, std::string_view right);

}  // namespace platform::paths
