// The game's registry values and the media folder.
#include <mutex>

#include "installer/system/helpers.h"
#include "installer/system/registry_table.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "strtable/resstringtable.h"

namespace installer {
namespace {

namespace reg = platform::registry;
namespace table = registry_table;

// The media folder held 255 characters and its NUL.
constexpr std::size_t kMediaFolderChars = 255;

std::mutex media_mutex;
std::string media_folder = "MediaEng";  // guarded by media_mutex

// A value that the original 260-byte read buffer could hold, else nothing.
std::optional<std::string> ReadValue(reg::Hive hive, std::string_view key, std::string_view name) {
  // A failed read and an overlong value look the same to callers: both give nothing, and a long
  // value is never cut to fit.
  auto value = reg::ReadString(hive, key, name);
  if (!value || value->size() > kMaxPathChars) return std::nullopt;
  return std::move(value).value();
}

platform::Status WriteGameValue(std::string_view name, std::string_view text) {
  return reg::WriteString(reg::Hive::CurrentUser, table::kGameKey, name, text);
}

}  // namespace

std::string MediaFolder() {
  std::lock_guard lock(media_mutex);
  return media_folder;
}

void SetMediaFolder(std::string_view name) {
  std::lock_guard lock(media_mutex);
  // Cuts by bytes: a name of 300 keeps its first 255, and a shorter one is stored whole.
  media_folder = std::string(name.substr(0, kMediaFolderChars));
}

void SetDefaultInstallFolder(std::string& install_folder) {
  // The registry value wins, and the shell's folder is asked for only when that value is absent or
  // too long. If both fail, base stays empty and the result begins with the backslash. Whatever
  // the caller had in `install_folder` is replaced in every case.
  auto program_files =
      ReadValue(reg::Hive::LocalMachine, table::kWindowsKey, table::kProgramFilesDir);
  std::string base;
  if (program_files) {
    base = *program_files;
  } else if (auto folder =
                 platform::shell::SpecialFolderPath(platform::shell::SpecialFolder::ProgramFiles)) {
    base = platform::codepage::FileNameToAnsi(*folder);
  }
  install_folder = base + "\\" + NameText("PATH_GAME_DIR");
}

std::optional<std::string> ReadInstallDir() {
  return ReadValue(reg::Hive::CurrentUser, table::kGameKey, table::kInstallDir);
}

bool ReadMediaDir() {
  auto value = ReadValue(reg::Hive::CurrentUser, table::kGameKey, table::kMediaDir);
  // On false the media folder keeps its current name, which is "MediaEng" until something sets
  // another.
  if (!value) return false;
  SetMediaFolder(*value);
  return true;
}

bool ReadExeCDPath(std::string& exe_cd_path) {
  auto value = ReadValue(reg::Hive::CurrentUser, table::kGameKey, table::kExeCDPath);
  // The caller's string is left untouched on false, so a default placed there beforehand survives.
  if (!value) return false;
  exe_cd_path = std::move(*value);
  return true;
}

// These two are the start's: a failure shows when the installation's own values are written.
void WriteMediaDir() {
  // MediaFolder returns a copy and releases its mutex before the registry is written, so a slow
  // write does not hold up other threads.
  static_cast<void>(WriteGameValue(table::kMediaDir, MediaFolder()));
}

void WriteExeCDPath(std::string_view exe_cd_path) {
  static_cast<void>(WriteGameValue(table::kExeCDPath, exe_cd_path));
}

// Unlike the two writers above, this one passes the status on, so the caller can tell that the
// write failed.
platform::Status WriteVersionString(std::string_view text) {
  return WriteGameValue(table::kVersionString, text);
}

}  // namespace installer
