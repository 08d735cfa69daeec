#include "installer/install/install_journal.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "installer/system/helpers.h"

namespace installer::install {

namespace {

// One "\" between folders, none repeated or trailing.
std::string Normalized(std::string path) {
  std::string out;
  for (char c : path) {
    if (c == '/') c = '\\';
    if (c == '\\' && !out.empty() && out.back() == '\\') continue;
    out += c;
  }
  while (out.size() > 3 && out.back() == '\\') out.pop_back();
  return out;
}

enum class Kind { Missing, Folder, Other };

Kind KindOf(const std::string& windows_path) {
  struct stat info {};
  if (::lstat(HostPathOfAnsi(windows_path).c_str(), &info) != 0) return Kind::Missing;
  return S_ISDIR(info.st_mode) ? Kind::Folder : Kind::Other;
}

// "x.pak" -> "x.pak.~kept1", "x.pak.~kept2", ...: the first name nothing uses.
std::string FreeKeptName(const std::string& path) {
  for (int n = 1;; ++n) {
    std::string name = path + ".~kept" + std::to_string(n);
    if (KindOf(name) == Kind::Missing) return name;
  }
}

}  // namespace

std::vector<std::string> InstallJournal::Begin(std::string folder) {
  std::lock_guard lock(mutex_);
  folder_ = Normalized(std::move(folder));
  seen_.clear();
  before_.clear();
  kept_.clear();
  std::vector<std::string> missing;
  // "C:\Games\Castellan": "C:\Games", then "C:\Games\Castellan"; the drive is not a folder made.
  for (auto cut = folder_.find('\\', 3);; cut = folder_.find('\\', cut + 1)) {
    const std::string level = folder_.substr(0, cut);
    if (level.size() > 3) {
      NoteFolder(level);
      if (!before_.contains(level)) missing.push_back(level);
    }
    if (cut == std::string::npos) break;
  }
  return missing;
}

void InstallJournal::NoteFolder(const std::string& folder) {
  if (!seen_.insert(folder).second) return;
  if (KindOf(folder) == Kind::Folder) before_.insert(folder);
}

platform::Status InstallJournal::BeforeWrite(const std::string& path) {
  std::lock_guard lock(mutex_);
  if (folder_.empty()) return platform::Ok();  // no run begun: nothing to roll back to
  const std::string target = Normalized(path);
  if (target.size() <= folder_.size() || target.compare(0, folder_.size(), folder_) != 0 ||
      target[folder_.size()] != '\\') {
    return platform::Error{"not in the installation folder: " + target};
  }
  for (auto cut = target.find('\\', folder_.size()); cut != std::string::npos;
       cut = target.find('\\', cut + 1)) {
    NoteFolder(target.substr(0, cut));
  }
  NoteFolder(target);
  if (KindOf(target) != Kind::Other) return platform::Ok();
  std::string aside = FreeKeptName(target);
  if (::rename(HostPathOfAnsi(target).c_str(), HostPathOfAnsi(aside).c_str()) != 0) {
    return platform::Error{"cannot keep " + target + " aside: " + std::strerror(errno)};
  }
  kept_.emplace_back(target, std::move(aside));
  return platform::Ok();
}

std::set<std::string> InstallJournal::FoldersBefore() const {
  std::lock_guard lock(mutex_);
  return before_;
}

void InstallJournal::RemoveFoldersMade() {
  std::lock_guard lock(mutex_);
  std::vector<std::string> made;
  for (const std::string& folder : seen_) {
    if (!before_.contains(folder)) made.push_back(folder);
  }
  std::sort(made.begin(), made.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  // rmdir takes only an empty folder and never follows a link.
  for (const std::string& folder : made) ::rmdir(HostPathOfAnsi(folder).c_str());
}

void InstallJournal::PutBack() {
  std::lock_guard lock(mutex_);
  for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) {
    const auto& [original, aside] = *it;
    if (::rename(HostPathOfAnsi(aside).c_str(), HostPathOfAnsi(original).c_str()) != 0) {
      std::fprintf(stderr, "Setup: cannot put %s back: %s\n", original.c_str(),
                   std::strerror(errno));
    }
  }
  kept_.clear();
}

void InstallJournal::Discard() {
  std::lock_guard lock(mutex_);
  for (const auto& [original, aside] : kept_) ::unlink(HostPathOfAnsi(aside).c_str());
  kept_.clear();
}

}  // namespace installer::install
