// Folder chains, special folders, existence tests, free space and path conversion.
#include <algorithm>
#include <system_error>

#include "installer/system/helpers.h"
#include "installer/system/message_boxes.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/shell.h"
#include "strtable/resstringtable.h"

namespace installer {
namespace {

namespace fs = std::filesystem;

bool EnterFolder(std::string_view ansi_path) {
  std::error_code ec;
  fs::current_path(HostPathOfAnsi(ansi_path), ec);
  return !ec;
}

// True only when the folder was made now: an existing one counts as a failure, as it did.
bool MakeFolder(const fs::path& host_path) {
  std::error_code ec;
  return fs::create_directory(host_path, ec) && !ec;
}

std::u16string SpecialFolder(platform::shell::SpecialFolder which) {
  auto folder = platform::shell::SpecialFolderPath(which);
  if (!folder) {
    ShowLastError(folder.error());
    return {};
  }
  return platform::codepage::Utf8ToUtf16(*folder);
}

}  // namespace

fs::path HostPathOfAnsi(std::string_view path) {
  return platform::paths::AnsiToHostPath(path);
}

fs::path HostPathOfWide(std::u16string_view path) {
  return platform::paths::ToHostPath(platform::codepage::Utf16ToUtf8(path));
}

std::u16string ToWide(std::string_view ansi) {
  // By the names rule, so a folder name the code page lacks characters for widens to itself.
  return platform::codepage::Utf8ToUtf16(platform::codepage::AnsiToFileName(ansi));
}

std::string NameText(const char* key) {
  return platform::codepage::FileNameToAnsi(
      platform::codepage::Utf16ToUtf8(strtable::g_StringTable.GetW(key)));
}

bool MakeFolderChain(const char* path) {
  if (!path) return false;
  std::string buffer(path);
  if (buffer.size() > kMaxPathChars) return false;
  std::replace(buffer.begin(), buffer.end(), '\\', '/');
  const size_t full = buffer.size();

  // Find the deepest level that can be entered, cutting one level off at a time; when none
  // can, `end` stays at the first level.
  size_t end = full;
  while (!EnterFolder(std::string_view(buffer).substr(0, end))) {
    size_t cut = std::string_view(buffer).substr(0, end).rfind('/');
    if (cut == std::string_view::npos) break;
    end = cut;
  }

  // Create from there down to the whole path; only the last creation decides.
  bool created = false;
  for (;;) {
    created = MakeFolder(HostPathOfAnsi(std::string_view(buffer).substr(0, end)));
    if (end >= full) break;
    size_t next = buffer.find('/', end + 1);
    end = next == std::string::npos ? full : next;
  }
  return created;
}

bool CreateFolderPath(std::u16string_view path) {
  if (path.size() > kMaxPathChars) return false;
  for (size_t i = path.find(u'\\'); i != std::u16string_view::npos; i = path.find(u'\\', i + 1))
    MakeFolder(HostPathOfWide(path.substr(0, i)));
  return MakeFolder(HostPathOfWide(path));
}

std::u16string GetDesktopFolder() {
  return SpecialFolder(platform::shell::SpecialFolder::Desktop);
}

std::u16string GetProgramsFolder() {
  return SpecialFolder(platform::shell::SpecialFolder::Programs);
}

bool FileExists(const char* path) {
  if (!path) return false;
  std::error_code ec;
  return fs::exists(HostPathOfAnsi(path), ec);
}

std::uint64_t GetFreeDiskSpace(std::string_view install_folder) {
  fs::path drive = HostPathOfAnsi(install_folder.substr(0, 3));
  // A drive is always there on Windows; under the fake root its folder may not be made yet, and
  // then the file system that will hold it answers.
  std::error_code ec;
  while (!drive.empty() && !fs::exists(drive, ec) && drive.has_relative_path())
    drive = drive.parent_path();
  auto free = platform::files::FreeDiskSpace(drive);
  return free ? *free : 0;
}

}  // namespace installer
