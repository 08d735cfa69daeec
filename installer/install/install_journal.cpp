#include "installer/install/install_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>

#include "installer/system/helpers.h"
#include "outside/unrar/partial_output.h"
#include "platform/files.h"
#include "platform/shell.h"

namespace installer::install {

namespace {

namespace fs = std::filesystem;

// The journal's lines, one step each; every path is escaped (Escaped) and runs to the line's
// end:
//   F <folder>      the run's folder (the first line)
//   B <folder>      a folder that was there before the run looked at it
//   M <folder>      a folder that was not there: the run may make it
//   W <path>        a path the run is about to write
//   K <n> <path>    the file at <path> was moved to the kept copy number <n>
constexpr char kJournalName[] = "journal";
constexpr char kKeptFolderName[] = "kept";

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

// A path on one line: "%", line breaks and every other control byte as "%XX".
std::string Escaped(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (c < 0x20 || c == '%' || c == 0x7F) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::optional<std::string> Unescaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    unsigned value = 0;
    if (i + 2 >= text.size()) return std::nullopt;
    if (std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16).ptr !=
        text.data() + i + 3)
      return std::nullopt;
    out += static_cast<char>(value);
    i += 2;
  }
  return out;
}

enum class Kind { Missing, Folder, Other };

Kind KindOf(const std::string& windows_path) {
  struct stat info {};
  if (::lstat(HostPathOfAnsi(windows_path).c_str(), &info) != 0) return Kind::Missing;
  return S_ISDIR(info.st_mode) ? Kind::Folder : Kind::Other;
}

std::string JournalPath(const std::string& folder) {
  return folder + "\\" + kJournalName;
}
std::string KeptFolder(const std::string& folder) {
  return folder + "\\" + kKeptFolderName;
}

// Makes `windows_folder` for this user alone; an error when it cannot, or when something else (a
// link, a file) has its name.
platform::Status MakePrivateFolder(const std::string& windows_folder) {
  const fs::path host = HostPathOfAnsi(windows_folder);
  if (::mkdir(host.c_str(), 0700) != 0 && errno != EEXIST) {
    return platform::Error{"cannot make " + windows_folder + ": " + std::strerror(errno)};
  }
  if (KindOf(windows_folder) != Kind::Folder) {
    return platform::Error{windows_folder + " is not a folder"};
  }
  return platform::Ok();
}

// A rename or removal in `windows_folder` reaches the disk.
void FlushFolder(const std::string& windows_folder) {
  const int fd = ::open(HostPathOfAnsi(windows_folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

InstallJournal::~InstallJournal() {
  if (fd_ >= 0) ::close(fd_);
}

std::string InstallJournal::Folder() {
  return platform::shell::SpecialFolderLocation(platform::shell::SpecialFolder::Temp) +
         "\\Castellan Setup";
}

void InstallJournal::Reset() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  folder_.clear();
  seen_.clear();
  before_.clear();
  written_.clear();
  kept_.clear();
}

platform::Result<std::vector<std::string>> InstallJournal::Begin(std::string folder) {
  std::lock_guard lock(mutex_);
  Reset();
  const std::string journal_folder = Folder();
  if (auto temp = platform::shell::SpecialFolderPath(platform::shell::SpecialFolder::Temp); !temp) {
    return platform::Error{temp.error()};
  }
  if (auto made = MakePrivateFolder(journal_folder); !made.ok())
    return platform::Error{made.error()};
  if (auto made = MakePrivateFolder(KeptFolder(journal_folder)); !made.ok()) {
    return platform::Error{made.error()};
  }
  const std::string journal = JournalPath(journal_folder);
  if (KindOf(journal) != Kind::Missing) {
    return platform::Error{"an earlier installation could not be undone; its record is " + journal};
  }
  folder_ = Normalized(std::move(folder));
  std::string records = "F " + Escaped(folder_) + "\n";
  std::vector<std::string> missing;
  // "C:\Games\Castellan": "C:\Games", then "C:\Games\Castellan"; the drive is not a folder made.
  for (auto cut = folder_.find('\\', 3);; cut = folder_.find('\\', cut + 1)) {
    const std::string level = folder_.substr(0, cut);
    if (level.size() > 3) {
      NoteFolder(level, records);
      if (!before_.contains(level)) missing.push_back(level);
    }
    if (cut == std::string::npos) break;
  }
  const fs::path host = HostPathOfAnsi(journal);
  if (auto written = platform::files::WriteFileAtomic(host, records); !written.ok()) {
    Reset();
    return platform::Error{written.error()};
  }
  FlushFolder(journal_folder);
  fd_ = ::open(host.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd_ < 0) {
    const std::string error = "cannot open " + journal + ": " + std::strerror(errno);
    ::unlink(host.c_str());
    Reset();
    return platform::Error{error};
  }
  return missing;
}

void InstallJournal::NoteFolder(const std::string& folder, std::string& records) {
  if (!seen_.insert(folder).second) return;
  const bool there = KindOf(folder) == Kind::Folder;
  if (there) before_.insert(folder);
  records += (there ? "B " : "M ") + Escaped(folder) + "\n";
}

platform::Status InstallJournal::Append(const std::string& records, bool flush) {
  std::string_view rest = records;
  while (!rest.empty()) {
    const ssize_t n = ::write(fd_, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      return platform::Error{std::string("cannot write the journal: ") + std::strerror(errno)};
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  if (flush && ::fdatasync(fd_) != 0) {
    return platform::Error{std::string("cannot flush the journal: ") + std::strerror(errno)};
  }
  return platform::Ok();
}

platform::Status InstallJournal::BeforeWrite(const std::string& path) {
  std::lock_guard lock(mutex_);
  if (folder_.empty() || fd_ < 0) return platform::Ok();  // no run under way: nothing to undo
  const std::string target = Normalized(path);
  if (target.size() <= folder_.size() || target.compare(0, folder_.size(), folder_) != 0 ||
      target[folder_.size()] != '\\') {
    return platform::Error{"not in the installation folder: " + target};
  }
  std::string records;
  for (auto cut = target.find('\\', folder_.size()); cut != std::string::npos;
       cut = target.find('\\', cut + 1)) {
    NoteFolder(target.substr(0, cut), records);
  }
  NoteFolder(target, records);
  if (KindOf(target) == Kind::Other) {
    // The kept copy's line is on the disk before the file moves: a run that ends at any moment
    // after the move leaves a journal that finds it.
    const std::string number = std::to_string(kept_.size() + 1);
    const std::string aside = KeptFolder(Folder()) + "\\" + number;
    records += "K " + number + " " + Escaped(target) + "\n";
    if (auto appended = Append(records, true); !appended.ok()) return appended;
    records.clear();
    if (::rename(HostPathOfAnsi(target).c_str(), HostPathOfAnsi(aside).c_str()) != 0) {
      return platform::Error{"cannot keep " + target + " aside: " + std::strerror(errno)};
    }
    kept_.emplace_back(target, aside);
  }
  // Not flushed: a path lost with the power only leaves a file the run made behind, never one
  // of the user's.
  records += "W " + Escaped(target) + "\n";
  written_.push_back(target);
  return Append(records, false);
}

bool InstallJournal::Resume() {
  std::lock_guard lock(mutex_);
  Reset();
  const std::string journal_folder = Folder();
  auto text = platform::files::ReadFile(HostPathOfAnsi(JournalPath(journal_folder)));
  if (!text) return false;
  std::string_view rest = *text;
  // Only whole lines count: a line cut short by the end of the run was never acted on.
  for (auto end = rest.find('\n'); end != std::string_view::npos; end = rest.find('\n')) {
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    if (line.size() < 3 || line[1] != ' ') continue;
    std::string_view field = line.substr(2);
    std::string number;
    if (line[0] == 'K') {
      const auto blank = field.find(' ');
      if (blank == std::string_view::npos) continue;
      number = std::string(field.substr(0, blank));
      if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) continue;
      field.remove_prefix(blank + 1);
    }
    const auto path = Unescaped(field);
    if (!path || path->empty()) continue;
    switch (line[0]) {
      case 'F':
        folder_ = Normalized(*path);
        break;
      case 'B':
        seen_.insert(*path);
        before_.insert(*path);
        break;
      case 'M':
        seen_.insert(*path);
        break;
      case 'W':
        written_.push_back(*path);
        break;
      case 'K':
        kept_.emplace_back(*path, KeptFolder(journal_folder) + "\\" + number);
        break;
      default:
        break;
    }
  }
  if (folder_.empty()) {
    Reset();
    return false;
  }
  return true;
}

std::string InstallJournal::RunFolder() const {
  std::lock_guard lock(mutex_);
  return folder_;
}

std::set<std::string> InstallJournal::FoldersBefore() const {
  std::lock_guard lock(mutex_);
  return before_;
}

std::vector<std::string> InstallJournal::Written() const {
  std::lock_guard lock(mutex_);
  return written_;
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

void InstallJournal::RemovePartialFiles() {
  std::lock_guard lock(mutex_);
  std::set<fs::path> looked;
  for (const std::string& path : written_) {
    const fs::path host = HostPathOfAnsi(path);
    const std::string prefix = unrar::PartialOutputPrefix(host.filename().string());
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(host.parent_path(), error)) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with(prefix) && name.size() == prefix.size() + unrar::kPartialOutputTail &&
          entry.is_regular_file(error) && !entry.is_symlink(error)) {
        ::unlink(entry.path().c_str());
      }
    }
  }
}

bool InstallJournal::PutBack() {
  std::lock_guard lock(mutex_);
  bool all_back = true;
  for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) {
    const auto& [original, aside] = *it;
    // A kept copy that is not there was never moved (the run ended between the line and the
    // move), or is already back.
    if (KindOf(aside) == Kind::Missing) continue;
    if (::rename(HostPathOfAnsi(aside).c_str(), HostPathOfAnsi(original).c_str()) != 0) {
      std::fprintf(stderr, "Setup: cannot put %s back: %s\n", original.c_str(),
                   std::strerror(errno));
      all_back = false;
    }
  }
  return all_back;
}

void InstallJournal::Close() {
  std::lock_guard lock(mutex_);
  const std::string journal_folder = Folder();
  Reset();
  // The journal first: once it is gone no later start may undo the run, so its kept copies
  // are nobody's any more.
  if (::unlink(HostPathOfAnsi(JournalPath(journal_folder)).c_str()) == 0) {
    FlushFolder(journal_folder);
  }
  RemoveUnlistedKeptCopies();
}

void RemoveUnlistedKeptCopies() {
  const std::string journal_folder = InstallJournal::Folder();
  if (KindOf(journal_folder) != Kind::Folder ||
      KindOf(JournalPath(journal_folder)) != Kind::Missing) {
    return;
  }
  std::error_code error;
  fs::remove_all(HostPathOfAnsi(journal_folder), error);  // links inside are removed, not followed
}

}  // namespace installer::install
