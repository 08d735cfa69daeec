// The options page's Install action: checks, the main executable, "unrar.dll", the worker.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "installer/app/installer_app.h"
#include "installer/engine/game_shortcuts.h"
#include "installer/engine/install_engine.h"
#include "installer/names/disc_names.h"
#include "installer/system/helpers.h"
#include "installer/system/message_boxes.h"
#include "installer/system/msgbox_command.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "strtable/resstringtable.h"

namespace installer {

namespace fs = std::filesystem;

namespace {

// MakeFolderChain leaves the current folder elsewhere; every caller here puts it back.
bool MakeFolderChainKeepingCurrent(std::string path) {
  while (path.size() > 3 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  std::error_code ec;
  const fs::path current = fs::current_path(ec);
  const bool made = MakeFolderChain(path.c_str());
  if (!ec) fs::current_path(current, ec);
  return made;
}

// A folder of its own on a drive: never a drive itself, and no "." or ".." part that would make
// it another folder (such as the program files themselves, for a PATH_GAME_DIR of ".").
bool IsInstallFolderName(const std::string& folder) {
  return folder.size() > 3 && platform::paths::HasDrive(folder) && names::HasOnlyRealParts(folder);
}

bool FolderExists(const std::string& folder) {
  std::error_code ec;
  return fs::is_directory(HostPathOfAnsi(folder), ec);
}

std::string WithBackslash(std::string folder) {
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  return folder;
}

void ShowOutOfSpace(std::int64_t needed, std::int64_t missing) {
  const std::string message = TextOf("MSG_OUT_OF_SPACE1") + " " + std::to_string(needed) + " " +
                              TextOf("MSG_MB") + " " + TextOf("MSG_OUT_OF_SPACE2") + " " +
                              std::to_string(missing) + " " + TextOf("MSG_OUT_OF_SPACE3");
  msgbox::Run(HostPathOfAnsi(g_App.sourceFolder) / msgbox::kProgramName,
              msgbox::CentredNotice(TextOf("STR_APP_TITLE"), message, TextOf("STR_OK"),
                                    msgbox::kTallMessageRect));
}

// Copies the disc's main executable into the installation folder and records it; a file of that
// name already there is kept aside first. False after the box saying why it could not be kept
// aside or copied.
bool CopyMainExecutable() {
  std::string target = WithBackslash(g_App.installFolder) + TextOf("PATH_MAIN_EXECUTABLE");
  const auto cut = target.find_last_of("\\/");
  std::string source = WithBackslash(g_App.sourceFolder) + target.substr(cut + 1);
  CleanPath(source);
  CleanPath(target);
  auto kept = RunJournal().BeforeWrite(target);
  if (!kept) {
    std::fprintf(stderr, "Setup: %s\n", kept.error().c_str());
    install::ReportKeepError(kept.error());
    return false;
  }
  MakeFolderChainKeepingCurrent(target.substr(0, target.find_last_of("\\/")));
  std::error_code ec;
  const fs::path host_target = HostPathOfAnsi(*kept);
  const fs::path host_source = HostPathOfAnsi(source);
  fs::copy_file(host_source, host_target, fs::copy_options::overwrite_existing, ec);
  // A disc without the file goes on without it, as it always did; a copy cut short (a full
  // disk) would leave a broken program in the game's folder.
  if (ec && fs::exists(host_source)) {
    std::fprintf(stderr, "Setup: cannot copy %s: %s\n", target.c_str(), ec.message().c_str());
    ReportError(u"Cannot copy %S: %S. Installation will not proceed", target, ec.message());
    return false;
  }
  fs::permissions(host_target, fs::perms::owner_read | fs::perms::owner_write,
                  fs::perm_options::add, ec);
  RecordInstalled(target);
  return true;
}

}  // namespace

std::string TextOf(const char* key) {
  return strtable::g_StringTable.GetA(key);
}

int GetSpaceNeeded() {
  return std::atoi(TextOf("INT_SPACE_NEED").c_str());
}

bool LoadUnrar() {
  // Only the run's own private folder: a library planted anywhere else is never loaded.
  const std::string folder = g_App.tempFolder();
  const fs::path host_folder =
      folder.empty() ? platform::process::OwnFolder() : HostPathOfAnsi(folder);
  if (auto api = install::LoadUnrarApi(host_folder)) {
    InstallSession().api = *api;
    return true;
  }
  std::string path =
      folder.empty() ? (host_folder / "unrar.dll").string() : WithBackslash(folder) + "unrar.dll";
  CleanPath(path);
  ShowPlainBox(BoxIcon::Error, u"Install: Cannot find library", ToWide(path));
  return false;
}

void InstallerApp::StartInstall() {
  // The previous run's worker has ended (it ends after its success or its rollback).
  if (workerThread.joinable()) workerThread.join();
  {
    std::lock_guard lock(installedFilesMutex);
    installedFiles.clear();
  }
  // Names that could reach other programs' folders stop the run before anything is written.
  if (const auto refused = RefusedGameName()) {
    ReportError(
        u"The installation data names a folder or a shortcut that cannot be used (%S). "
        u"Installation will not proceed",
        *refused);
    return;
  }
  if (!IsInstallFolderName(installFolder)) {
    ShowMessage(sourceFolder, TextOf("MSG_WRONG_PATH").c_str());
    return;
  }
  // Every way out before the worker starts leaves the disc as it was: the folders made for the
  // installation folder (listed outermost first, so that the rollback and the uninstaller take
  // them last) and the copied executable go again.
  auto missing = RunJournal().Begin(installFolder);
  if (!missing) {
    // Without its journal a run could not be undone: nothing is changed.
    std::fprintf(stderr, "Setup: %s\n", missing.error().c_str());
    ReportError(u"Cannot keep a record of the installation: %S", missing.error());
    return;
  }
  for (const std::string& folder : *missing) RecordInstalled(WithBackslash(folder));
  if (!FolderExists(installFolder) && !MakeFolderChainKeepingCurrent(installFolder)) {
    ShowMessage(sourceFolder, TextOf("MSG_WRONG_PATH").c_str());
    return RollBackRun();
  }

  const auto free_mb = static_cast<std::int64_t>(GetFreeDiskSpace(installFolder) >> 20);
  const std::int64_t needed = GetSpaceNeeded();
  if (free_mb < needed) {
    ShowOutOfSpace(needed, needed - free_mb);
    return RollBackRun();
  }

  while (!FileExists((WithBackslash(sourceFolder) + "cd1").c_str())) {
    const std::string question = TextOf("MSG_INSERT_DISK") + " CD1";
    if (!AskYesNo(sourceFolder, question.c_str())) return RollBackRun();
  }

  if (!CopyMainExecutable()) return RollBackRun();

  if (!LoadUnrar()) return RollBackRun();

  progressPage.Start();
  ShowPage(progressPage);

  // The run's flags start clear before the worker does, so a Cancel or a closed window from
  // this moment on is never lost.
  paused = false;
  cancelRequested = false;
  finishing = false;
  installedOk = false;
  // Thread priorities are left as they are: raising one needs rights an installer lacks here.
  workerThread = std::thread(InstallWorker);
}

}  // namespace installer
