// The program's entry: the first start from the disc prepares and starts the working copy; the
// working copy runs the wizard.
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#include "installer/app/installer_app.h"
#include "installer/app/start.h"
#include "installer/system/helpers.h"
#include "installer/system/message_boxes.h"
#include "installer/system/registry_table.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/lock.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/shell.h"

namespace installer {
namespace {

namespace fs = std::filesystem;

// Drive and folder of a Windows-form path, with its final "\" ("D:\Setup.exe" -> "D:\").
std::string FolderOf(std::string_view path) {
  const auto cut = path.find_last_of("\\/");
  return cut == std::string_view::npos ? std::string() : std::string(path.substr(0, cut + 1));
}

void ChangeFolder(std::string_view windows_folder) {
  std::error_code error;
  fs::current_path(platform::paths::AnsiToHostPath(windows_folder), error);
  if (error) {
    std::fprintf(stderr, "Setup: cannot enter %.*s\n", static_cast<int>(windows_folder.size()),
                 windows_folder.data());
  }
}

// Copies a file between Windows-form paths, replacing the target. False when it could not be
// copied whole; `needed` grows by the file's size.
bool CopyReplacing(std::string from, std::string to, std::uintmax_t& needed, std::string& why) {
  CleanPath(from);
  CleanPath(to);
  std::error_code error;
  const fs::path source = platform::paths::AnsiToHostPath(from);
  needed += fs::file_size(source, error);
  if (error) return true;  // nothing to copy: the working copy does without it, as it did
  fs::copy_file(source, platform::paths::AnsiToHostPath(to), fs::copy_options::overwrite_existing,
                error);
  if (error && why.empty()) why = error.message();
  return !error;
}

// The first start: store the disc program, arm the RunOnce value, copy what the working copy
// needs into a private folder made for this run only, start the copy and end.
int FirstStart(const std::vector<std::string>& args) {
  const auto own = platform::paths::HostToAnsiPath(platform::process::OwnProgramPath());
  if (!own) {
    std::fprintf(stderr, "Setup: the disc must lie under the fake root (CASTELLAN_ROOT)\n");
    return 1;
  }
  g_App.exeCDPath = *own;
  WriteExeCDPath(g_App.exeCDPath);
  // Not checked: the working copy starts whatever became of the value.
  (void)platform::registry::WriteString(platform::registry::Hive::CurrentUser,
                                        registry_table::kRunOnceKey, registry_table::kRunOnceName,
                                        registry_table::RunOnceCommand(g_App.exeCDPath));
  g_App.sourceFolder = FolderOf(g_App.exeCDPath);

  // Every start removes the private folders of starts that were killed.
  install::RemoveStaleTempFolders();
  // A fresh folder only this user can enter: nobody can plant "unrar.dll" in it beforehand.
  const auto folder = install::MakeSetupTempFolder();
  const std::string temp =
      folder ? platform::paths::HostToAnsiPath(*folder).value_or("") : std::string();
  if (temp.empty()) {
    std::fprintf(stderr, "Setup: cannot make a private temporary folder\n");
    return 1;
  }
  const std::string copy = temp + "\\" + kWorkingCopyName;
  std::uintmax_t needed = 0;
  std::string why;
  bool copied = CopyReplacing(g_App.exeCDPath, copy, needed, why);
  copied = CopyReplacing(g_App.sourceFolder + "\\unrar.dll", temp + "\\unrar.dll", needed, why) &&
           copied;
  copied = CopyReplacing(g_App.sourceFolder + "\\MainMedia\\Back.ogg", temp + "\\Back.ogg", needed,
                         why) &&
           copied;
  if (!copied) {
    // Nothing is left behind, and the user learns what to free.
    std::error_code error;
    fs::remove_all(*folder, error);
    const auto temp_folder =
        platform::shell::SpecialFolderLocation(platform::shell::SpecialFolder::Temp);
    const std::string text = "Cannot copy the installer into the temporary folder " + temp_folder +
                             " (" + why + "). Free at least " + std::to_string((needed >> 20) + 1) +
                             " MB on its disk and start the installation again.";
    std::fprintf(stderr, "Setup: %s\n", text.c_str());
    ShowPlainBox(BoxIcon::Error, u"Installation", platform::codepage::Utf8ToUtf16(text));
    return 1;
  }

  pid_t started = 0;
  if (!RunProgram(copy, WorkingCopyArguments(args, g_App.sourceFolder), false, {}, &started)) {
    std::fprintf(stderr, "Setup: cannot start the working copy\n");
  }
  // The folder passes to the working copy before this start ends, so it always has an owner
  // that runs while it is in use.
  if (const auto copy_identity = platform::process::IdentityOf(started)) {
    (void)install::AddTempFolderOwner(*folder, *copy_identity);
  }
  return 0;
}

// The private folder the first start made for this working copy ends with it: every start
// would otherwise leave its copies of the program, "unrar.dll" and the music in Temp. Only a
// folder of ours directly inside Temp is removed, never the folder of a program started
// otherwise.
class OwnTempFolderRemoval {
 public:
  ~OwnTempFolderRemoval() { Remove(); }
  // True when the program runs from a private folder of ours directly inside Temp.
  static bool IsOurs() {
    const fs::path own = platform::process::OwnFolder();
    const auto temp = platform::shell::SpecialFolderPath(platform::shell::SpecialFolder::Temp);
    if (!temp || !own.filename().string().starts_with(kTempFolderPrefix)) return false;
    std::error_code error;
    return fs::equivalent(own.parent_path(), platform::paths::ToHostPath(*temp), error);
  }
  // Before the instance lock goes: whoever takes it next finds the folder gone.
  void Remove() {
    if (std::exchange(removed_, true) || !IsOurs()) return;
    std::error_code error;
    fs::remove_all(platform::process::OwnFolder(), error);
  }

 private:
  bool removed_ = false;
};

// True when the first 16 bytes of addinstf.bin are all 1: every further installation has been
// offered already.
bool AllAdditionalInstallsOffered(const std::string& install_folder) {
  std::string path = install_folder + "\\addinstf.bin";
  CleanPath(path);
  const auto bytes = platform::files::ReadFile(platform::paths::AnsiToHostPath(path));
  if (!bytes || bytes->size() < 16) return false;
  for (int i = 0; i < 16; ++i) {
    if ((*bytes)[i] != 1) return false;
  }
  return true;
}

}  // namespace

int WinMain(std::vector<std::string> args) {
  if (JoinCommandLine(args).find("-CDPath") == std::string::npos) return FirstStart(args);

  // The working copy. Scripted-run options are ours, not part of the command line.
  OwnTempFolderRemoval removal;
  auto run_options = platform::display::TakeRunOptions(args);
  if (!run_options) {
    std::fprintf(stderr, "Setup: %s\n", run_options.error().c_str());
    return 1;
  }
  const std::string command_line = JoinCommandLine(args);
  ChangeFolder(DiscFolderOf(command_line));
  // Its own private folder is in use from here on, also when the first start was killed before
  // it could say so.
  if (removal.IsOurs()) {
    (void)install::AddTempFolderOwner(platform::process::OwnFolder(),
                                      platform::process::OwnIdentity());
  }

  auto lock = platform::lock::AcquireNamed(kInstanceLockName);
  if (!lock) return 0;  // another working copy runs
  g_App.instance_lock_.emplace(std::move(*lock));
  // No other run is under way: whatever a killed start left is undone before anything else.
  install::UndoWhatKilledStartsLeft();

  if (ReadExeCDPath(g_App.exeCDPath)) ChangeFolder(FolderOf(g_App.exeCDPath));
  g_App.additionalInstall = command_line.find("-AdditionalInstall") != std::string::npos;

  if (g_App.additionalInstall) {
    const auto folder = ReadInstallDir();
    if (!folder) return 1;
    if (AllAdditionalInstallsOffered(*folder)) return 0;
  }
  const bool ran = g_App.Init(*run_options) && g_App.MessageLoop();
  g_App.music.Release();
  sound::ShutdownSound();
  if (!ran) return 1;
  removal.Remove();
  ReleaseInstanceLock();
  return 0;
}

}  // namespace installer
