#include "installer/install/install_journal.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string_view>

#include "installer/install/temporaries.h"
#include "installer/system/helpers.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/shell.h"

namespace installer::install {

namespace {

namespace fs = std::filesystem;
namespace reg = platform::registry;

// The journal's lines, one step each; every path is escaped (Escaped) and runs to the line's
// end:
//   F <folder>      the run's folder (the first line)
//   B <folder>      a folder that was there before the run looked at it
//   M <folder>      a folder that was not there: the run may make it
//   W <path>        a path the run is about to write
//   K <n> <path>    the file at <path> was moved to the kept copy number <n>
//   R <h><k><v> <key>\t<name>\t<old>
//                   registry value <name> of <key> in hive <h> (0 HKCU, 1 HKLM) before the run set
//                   it: <k> 1 when the key was there, <v> 1 when the value was (its text <old>)
// While the run is under way or its rollback has not yet removed what it wrote, the journal is
// named kJournalName; once that half of the rollback is done it is renamed kUndoneName.
constexpr char kJournalName[] = "journal";
constexpr char kUndoneName[] = "journal-undone";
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

// A path on one line: "%", line breaks, tabs and every other control byte as "%XX".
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

Kind KindOfHost(const fs::path& host) {
  struct stat info {};
  if (::lstat(host.c_str(), &info) != 0) return Kind::Missing;
  return S_ISDIR(info.st_mode) ? Kind::Folder : Kind::Other;
}

Kind KindOf(const std::string& windows_path) {
  return KindOfHost(HostPathOfAnsi(windows_path));
}

std::string InFolder(const std::string& folder, const char* name) {
  return folder + "\\" + name;
}

// True when `path` lies strictly below `folder` (Windows paths compare without case).
bool IsBelow(const std::string& path, const std::string& folder) {
  return path.size() > folder.size() + 1 &&
         strncasecmp(path.c_str(), folder.c_str(), folder.size()) == 0 &&
         path[folder.size()] == '\\';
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

// Why a copy into `folder` failed, with what to free when the disk is full.
std::string CopyFailure(const fs::path& file, const std::string& windows_folder, int error) {
  std::string why = std::strerror(error);
  if (error == ENOSPC || error == EDQUOT) {
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    const auto megabytes = ec ? 1 : (size >> 20) + 1;
    why += "; free at least " + std::to_string(megabytes) + " MB on the disk of " + windows_folder;
  }
  return why;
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
  undone_ = false;
  folder_.clear();
  seen_.clear();
  before_.clear();
  written_.clear();
  kept_.clear();
  registry_.clear();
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
  if (auto made = MakePrivateFolder(InFolder(journal_folder, kKeptFolderName)); !made.ok()) {
    return platform::Error{made.error()};
  }
  const std::string journal = InFolder(journal_folder, kJournalName);
  for (const char* name : {kJournalName, kUndoneName}) {
    if (KindOf(InFolder(journal_folder, name)) != Kind::Missing) {
      return platform::Error{"an earlier installation could not be undone; its record is " +
                             InFolder(journal_folder, name)};
    }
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
    RemoveUnlistedKeptCopies();  // the folders made for it, since nothing is recorded
    return platform::Error{written.error()};
  }
  FlushFolder(HostPathOfAnsi(journal_folder));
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
    if (n <= 0) {
      return platform::Error{std::string("cannot write the installation's record in ") + Folder() +
                             ": " + std::strerror(n < 0 ? errno : ENOSPC)};
    }
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  if (flush && ::fdatasync(fd_) != 0) {
    return platform::Error{std::string("cannot flush the installation's record: ") +
                           std::strerror(errno)};
  }
  return platform::Ok();
}

platform::Status InstallJournal::KeepAside(const std::string& real_path, const std::string& aside) {
  const fs::path from = HostPathOfAnsi(real_path);
  const fs::path to = HostPathOfAnsi(aside);
  if (::rename(from.c_str(), to.c_str()) == 0) return platform::Ok();
  const int error = errno;
  const std::string kept_folder = InFolder(Folder(), kKeptFolderName);
  if (error != EXDEV) {
    return platform::Error{"cannot keep " + real_path + " aside in " + kept_folder + ": " +
                           std::strerror(error)};
  }
  // Another file system: a flushed copy first, and only then is the file taken from its place.
  const fs::path part = to.string() + ".part";
  if (const int copy_error = CopyFlushed(from, part); copy_error != 0) {
    ::unlink(part.c_str());
    return platform::Error{"cannot keep " + real_path + " aside in " + kept_folder + ": " +
                           CopyFailure(from, kept_folder, copy_error)};
  }
  if (::rename(part.c_str(), to.c_str()) != 0) {
    const int rename_error = errno;
    ::unlink(part.c_str());
    return platform::Error{"cannot keep " + real_path + " aside in " + kept_folder + ": " +
                           std::strerror(rename_error)};
  }
  FlushFolder(to.parent_path());
  if (::unlink(from.c_str()) != 0) {
    return platform::Error{"cannot take " + real_path + " from its place: " + std::strerror(errno)};
  }
  FlushFolder(from.parent_path());
  return platform::Ok();
}

platform::Result<std::string> InstallJournal::BeforeWrite(const std::string& path,
                                                          const std::string& root) {
  std::lock_guard lock(mutex_);
  if (folder_.empty() || fd_ < 0) return path;  // no run under way: nothing to undo
  const std::string base = root.empty() ? folder_ : Normalized(root);
  const std::string target = Normalized(path);
  if (!IsBelow(target, base) || !platform::paths::IsContainedName(target.substr(base.size() + 1))) {
    return platform::Error{"not in " + base + ": " + target};
  }
  std::string records;
  for (auto cut = target.find('\\', base.size()); cut != std::string::npos;
       cut = target.find('\\', cut + 1)) {
    NoteFolder(target.substr(0, cut), records);
  }
  NoteFolder(target, records);
  const fs::path host = HostPathOfAnsi(target);
  const Kind kind = KindOfHost(host);
  // The name as it is on the disk (a file there may be spelled in another case).
  std::string real = target;
  if (kind != Kind::Missing) real = platform::paths::HostToAnsiPath(host).value_or(target);
  if (kind == Kind::Other) {
    // The kept copy's line is on the disk before the file moves: a run that ends at any moment
    // after the move leaves a journal that finds it.
    const std::string number = std::to_string(kept_.size() + 1);
    const std::string aside = InFolder(InFolder(Folder(), kKeptFolderName), number.c_str());
    records += "K " + number + " " + Escaped(real) + "\n";
    if (auto appended = Append(records, true); !appended.ok())
      return platform::Error{appended.error()};
    records.clear();
    if (auto kept = KeepAside(real, aside); !kept.ok()) return platform::Error{kept.error()};
    kept_.emplace_back(real, aside);
  }
  // Not flushed: a path lost with the power only leaves a file the run made behind, never one
  // of the user's.
  records += "W " + Escaped(target) + "\n";
  written_.push_back(target);
  if (real != target) {
    records += "W " + Escaped(real) + "\n";
    written_.push_back(real);
  }
  if (auto appended = Append(records, false); !appended.ok())
    return platform::Error{appended.error()};
  return real;
}

platform::Status InstallJournal::BeforeRegistryWrite(reg::Hive hive, const std::string& key,
                                                     const std::string& name) {
  std::lock_guard lock(mutex_);
  if (folder_.empty() || fd_ < 0) return platform::Ok();
  bool key_was_there = reg::KeyExists(hive, key);
  for (const RegistryNote& note : registry_) {
    if (note.hive != hive || strcasecmp(note.key.c_str(), key.c_str()) != 0) continue;
    if (strcasecmp(note.name.c_str(), name.c_str()) == 0) return platform::Ok();
    key_was_there = note.key_was_there;  // as it was before the run's first value in it
  }
  const auto old_value = reg::ReadString(hive, key, name);
  RegistryNote note{
      hive, key, name, key_was_there, old_value.ok(), old_value.ok() ? *old_value : std::string()};
  std::string line = "R ";
  line += hive == reg::Hive::CurrentUser ? '0' : '1';
  line += note.key_was_there ? '1' : '0';
  line += note.value_was_there ? '1' : '0';
  line += " " + Escaped(key) + "\t" + Escaped(name) + "\t" + Escaped(note.old_value) + "\n";
  if (auto appended = Append(line, true); !appended.ok()) return appended;
  registry_.push_back(std::move(note));
  return platform::Ok();
}

bool InstallJournal::Resume() {
  std::lock_guard lock(mutex_);
  Reset();
  const std::string journal_folder = Folder();
  auto text = platform::files::ReadFile(HostPathOfAnsi(InFolder(journal_folder, kJournalName)));
  if (!text) {
    text = platform::files::ReadFile(HostPathOfAnsi(InFolder(journal_folder, kUndoneName)));
    if (!text) return false;
    undone_ = true;
  }
  std::string_view rest = *text;
  // Only whole lines count: a line cut short by the end of the run was never acted on.
  for (auto end = rest.find('\n'); end != std::string_view::npos; end = rest.find('\n')) {
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    if (line.size() < 3 || line[1] != ' ') continue;
    std::string_view field = line.substr(2);
    if (line[0] == 'R') {
      // "R <h><k><v> <key>\t<name>\t<old>"
      if (field.size() < 5 || field[3] != ' ') continue;
      const std::string_view flags = field.substr(0, 3);
      field.remove_prefix(4);
      const auto tab1 = field.find('\t');
      const auto tab2 = tab1 == std::string_view::npos ? tab1 : field.find('\t', tab1 + 1);
      if (tab2 == std::string_view::npos) continue;
      auto key = Unescaped(field.substr(0, tab1));
      auto name = Unescaped(field.substr(tab1 + 1, tab2 - tab1 - 1));
      auto old_value = Unescaped(field.substr(tab2 + 1));
      if (!key || !name || !old_value || key->empty()) continue;
      registry_.push_back({flags[0] == '0' ? reg::Hive::CurrentUser : reg::Hive::LocalMachine, *key,
                           *name, flags[1] == '1', flags[2] == '1', *old_value});
      continue;
    }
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
        kept_.emplace_back(*path,
                           InFolder(InFolder(journal_folder, kKeptFolderName), number.c_str()));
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

std::vector<std::string> InstallJournal::WrittenInFolder() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> inside;
  for (const std::string& path : written_) {
    if (IsBelow(path, folder_)) inside.push_back(path);
  }
  return inside;
}

bool InstallJournal::Undone() const {
  std::lock_guard lock(mutex_);
  return undone_;
}

bool InstallJournal::RestoreRegistry() {
  bool all = true;
  for (auto it = registry_.rbegin(); it != registry_.rend(); ++it) {
    if (it->value_was_there) {
      if (auto restored = reg::WriteString(it->hive, it->key, it->name, it->old_value);
          !restored.ok()) {
        std::fprintf(stderr, "Setup: cannot set %s back: %s\n", it->name.c_str(),
                     restored.error().c_str());
        all = false;
      }
    } else if (reg::ReadString(it->hive, it->key, it->name).ok() &&
               !reg::DeleteValue(it->hive, it->key, it->name).ok()) {
      all = false;
    }
  }
  for (const RegistryNote& note : registry_) {
    if (!note.key_was_there && reg::KeyExists(note.hive, note.key) &&
        !reg::DeleteKey(note.hive, note.key).ok()) {
      all = false;
    }
  }
  return all;
}

void InstallJournal::RemoveWrittenOutside() {
  for (const std::string& path : written_) {
    if (IsBelow(path, folder_)) continue;
    // A shortcut or the like: a file or link goes, never a folder (RemoveFoldersMade).
    const fs::path host = HostPathOfAnsi(path);
    if (KindOfHost(host) == Kind::Other) ::unlink(host.c_str());
  }
}

void InstallJournal::RemoveTemporaries() {
  std::vector<fs::path> paths;
  paths.reserve(written_.size());
  for (const std::string& path : written_) paths.push_back(HostPathOfAnsi(path));
  RemoveTemporariesBeside(paths);
}

void InstallJournal::RemoveFoldersMade() {
  std::vector<std::string> made;
  for (const std::string& folder : seen_) {
    if (!before_.contains(folder)) made.push_back(folder);
  }
  std::sort(made.begin(), made.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  // rmdir takes only an empty folder and never follows a link.
  for (const std::string& folder : made) ::rmdir(HostPathOfAnsi(folder).c_str());
}

bool InstallJournal::UndoWrites() {
  std::lock_guard lock(mutex_);
  if (undone_) return true;
  const bool registry_back = RestoreRegistry();
  RemoveWrittenOutside();
  RemoveTemporaries();
  RemoveFoldersMade();
  if (!registry_back) return false;
  // From here on the kept copies go back; a resumed rollback must not remove them again.
  const std::string journal_folder = Folder();
  if (::rename(HostPathOfAnsi(InFolder(journal_folder, kJournalName)).c_str(),
               HostPathOfAnsi(InFolder(journal_folder, kUndoneName)).c_str()) != 0) {
    std::fprintf(stderr, "Setup: cannot mark the rollback: %s\n", std::strerror(errno));
    return false;
  }
  FlushFolder(HostPathOfAnsi(journal_folder));
  undone_ = true;
  return true;
}

bool InstallJournal::PutBack() {
  std::lock_guard lock(mutex_);
  bool all_back = true;
  for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) {
    const auto& [original, aside] = *it;
    // A kept copy that is not there was never moved (the run ended between the line and the
    // move), or is already back.
    const fs::path from = HostPathOfAnsi(aside);
    if (KindOfHost(from) == Kind::Missing) continue;
    const fs::path to = HostPathOfAnsi(original);
    if (::rename(from.c_str(), to.c_str()) == 0) {
      FlushFolder(to.parent_path());
      continue;
    }
    if (errno == EXDEV) {
      // Copied back beside its place under a temporary name, then renamed into it, then the
      // kept copy goes: at every moment one whole copy is there.
      const int copy_error = CopyBeside(from, to);
      if (copy_error == 0) {
        ::unlink(from.c_str());
        continue;
      }
      std::fprintf(stderr, "Setup: cannot put %s back: %s\n", original.c_str(),
                   std::strerror(copy_error));
    } else {
      std::fprintf(stderr, "Setup: cannot put %s back: %s\n", original.c_str(),
                   std::strerror(errno));
    }
    all_back = false;
  }
  return all_back;
}

void InstallJournal::Close() {
  std::lock_guard lock(mutex_);
  const std::string journal_folder = Folder();
  Reset();
  // The journal first: once it is gone no later start may undo the run, so its kept copies
  // are nobody's any more.
  for (const char* name : {kJournalName, kUndoneName}) {
    ::unlink(HostPathOfAnsi(InFolder(journal_folder, name)).c_str());
  }
  FlushFolder(HostPathOfAnsi(journal_folder));
  RemoveUnlistedKeptCopies();
}

void RemoveUnlistedKeptCopies() {
  const std::string journal_folder = InstallJournal::Folder();
  if (KindOf(journal_folder) != Kind::Folder) return;
  for (const char* name : {kJournalName, kUndoneName}) {
    if (KindOf(InFolder(journal_folder, name)) != Kind::Missing) return;
  }
  std::error_code error;
  // Links inside are removed, not followed.
  fs::remove_all(HostPathOfAnsi(InFolder(journal_folder, kKeptFolderName)), error);
  // A journal whose writing was cut short.
  RemoveTemporariesBeside({HostPathOfAnsi(InFolder(journal_folder, kJournalName))});
  ::rmdir(HostPathOfAnsi(journal_folder).c_str());  // when nothing else is kept there
}

}  // namespace installer::install
