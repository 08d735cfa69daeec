// The end of every installation run: the install menu after a rollback; otherwise shortcuts,
// the uninstaller, install.log, the registry, the additional installations, a restart when the
// game demands one, and the disc program started again to show the play menu.
#include <chrono>
#include <cstdio>
#include <thread>

#include "installer/app/installer_app.h"
#include "installer/engine/game_shortcuts.h"
#include "installer/engine/install_engine.h"
#include "installer/install/install_files.h"
#include "installer/system/helpers.h"
#include "installer/system/message_boxes.h"
#include "installer/system/msgbox_command.h"
#include "installer/system/registry_table.h"
#include "platform/codepage.h"
#include "platform/registry.h"
#include "strtable/resstringtable.h"

namespace installer {

namespace fs = std::filesystem;
namespace reg = platform::registry;

namespace {

std::u16string WideText(const char* key) {
  return strtable::g_StringTable.GetW(key);
}

std::string InInstallFolder(const char* name) {
  std::string path = g_App.installFolder + "\\" + name;
  CleanPath(path);
  return path;
}

std::string FolderOfPath(const std::string& path) {
  const auto cut = path.find_last_of("\\/");
  return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

// The levels of `path` that end at a "\" at or after `from` and do not exist yet, outermost
// first (`path` itself not included).
std::vector<std::u16string> MissingFoldersAbove(std::size_t from, const std::u16string& path) {
  std::vector<std::u16string> missing;
  for (auto cut = path.find(u'\\', from); cut != std::u16string::npos;
       cut = path.find(u'\\', cut + 1)) {
    std::u16string level = path.substr(0, cut);
    std::error_code ec;
    if (!fs::is_directory(HostPathOfWide(level), ec)) {
      missing.push_back(std::move(level));
    }
  }
  return missing;
}

std::string AnsiOf(std::u16string_view path) {
  return platform::codepage::FileNameToAnsi(platform::codepage::Utf16ToUtf8(path));
}

// The run's journal notes `path` before it is written (see InstallJournal::BeforeWrite).
platform::Result<std::string> NoteWrite(const std::string& path, const std::string& root = {}) {
  return RunJournal().BeforeWrite(path, root);
}

// "<folder>\<name>.lnk", noted by the journal below `root`, then written.
platform::Status MakeShortcut(const std::u16string& target, const std::u16string& name,
                              const std::u16string& folder, const std::u16string& root) {
  const std::u16string file = folder + u"\\" + name + u".lnk";
  if (auto noted = NoteWrite(AnsiOf(file), AnsiOf(root)); !noted) {
    return platform::Error{noted.error()};
  }
  const LogCreatedPathFn log = [](std::u16string_view path) { g_App.LogCreatedPath(path); };
  if (CreateShortcut(target, name, ToWide(g_App.installFolder), folder, log) != kComOk) {
    return platform::Error{"cannot write the shortcut " + AnsiOf(file)};
  }
  return platform::Ok();
}

// The desktop shortcut, the program group with its shortcuts and the uninstaller, in the
// order install.log lists them.
platform::Status MakeShortcutsAndUninstaller() {
  const std::u16string folder = ToWide(g_App.installFolder);
  const std::u16string game = folder + u"\\" + WideText("PATH_GAME_EXE");
  if (g_App.desktopShortcut) {
    const std::u16string desktop = GetDesktopFolder();
    if (!desktop.empty()) {
      if (auto made = MakeShortcut(game, WideText("TXT_GAME_ICON_DESCR"), desktop, desktop);
          !made.ok())
        return made;
    }
  }

  std::u16string group;
  const std::u16string programs = GetProgramsFolder();
  if (!programs.empty()) {
    // The run checked the name before it began; the additional installation's run did not.
    if (auto own = OwnProgramGroup()) {
      group = ToWide(*own);
      const std::vector<std::u16string> made = MissingFoldersAbove(programs.size() + 1, group);
      if (auto noted = NoteWrite(*own, AnsiOf(programs)); !noted) {
        return platform::Error{noted.error()};
      }
      CreateFolderPath(group);  // every level, the group's first one ("Studio") included
      std::error_code ec;
      if (!fs::is_directory(HostPathOfWide(group), ec)) {
        return platform::Error{"cannot make the program group " + *own};
      }
      // Listed, the folders made above the group go with it when the game is removed; a folder
      // that was there before is never listed.
      for (const std::u16string& level : made) g_App.LogCreatedPath(level + u"\\");
      g_App.LogCreatedPath(group + u"\\");
    } else {
      std::fprintf(stderr, "Setup: no program group: PATH_GAME_DIR %s\n", own.error().c_str());
    }
  }

  const std::string uninstaller = g_App.installFolder + "\\uninstall.exe";
  std::string source = g_App.sourceFolder + "\\uninstall.exe";
  CleanPath(source);
  auto noted = NoteWrite(uninstaller);
  if (!noted) return platform::Error{noted.error()};
  std::error_code ec;
  const fs::path target = HostPathOfAnsi(*noted);
  fs::copy_file(HostPathOfAnsi(source), target, fs::copy_options::overwrite_existing, ec);
  if (ec)
    return platform::Error{"cannot copy the uninstaller to " + uninstaller + ": " + ec.message()};
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add,
                  ec);
  RecordInstalled(uninstaller);

  if (group.empty()) return platform::Ok();
  for (const GroupShortcut& link : kGroupShortcuts) {
    std::u16string link_target = folder + u"\\uninstall.exe";
    if (link.target_key) {
      const std::u16string text = WideText(link.target_key);
      if (text.empty() && !link.always) continue;
      link_target = link.web ? text : folder + u"\\" + text;
    }
    if (auto made = MakeShortcut(link_target, WideText(link.name_key), group, programs); !made.ok())
      return made;
  }
  return platform::Ok();
}

platform::Status WriteLog() {
  std::vector<std::string> entries;
  {
    std::lock_guard lock(g_App.installedFilesMutex);
    entries = g_App.installedFiles;
  }
  const std::string path = InInstallFolder("install.log");
  // The additional-installation run records only its own paths: the game's list must stay.
  if (g_App.additionalInstall) entries = install::MergedInstallLog(HostPathOfAnsi(path), entries);
  auto noted = NoteWrite(path);
  if (!noted) return platform::Error{noted.error()};
  return install::WriteInstallLog(HostPathOfAnsi(*noted), entries);
}

// addinstf.bin as it is (all slots unoffered when it is missing), written whole: the record of
// the offers exists before the installation counts as complete.
platform::Status WriteOfferedSlotsFile() {
  const std::string path = InInstallFolder("addinstf.bin");
  const install::OfferedSlots slots = install::ReadOfferedSlots(HostPathOfAnsi(path));
  auto noted = NoteWrite(path);
  if (!noted) return platform::Error{noted.error()};
  return install::WriteOfferedSlots(HostPathOfAnsi(*noted), slots);
}

// Offers every additional installation not offered yet, marking each before it runs.
void OfferAdditionalInstalls() {
  const std::string path = InInstallFolder("addinstf.bin");
  const fs::path host_path = HostPathOfAnsi(path);
  install::OfferedSlots slots = install::ReadOfferedSlots(host_path);
  g_App.shutdownPending = false;
  for (int n = 0; n < install::kAdditionalSlots; ++n) {
    if (slots[n] == 1) continue;
    slots[n] = 1;
    if (auto written = install::MarkOfferedSlots(host_path, slots); !written.ok()) {
      ReportError(u"Cannot open file %S", path);
      ShowLastError(written.error());
      break;
    }
    const std::string program = TextOf(("PATH_ADD_INSTALL_" + std::to_string(n)).c_str());
    if (program.empty()) continue;
    const std::string question = TextOf(("MSG_CONFIRM_ADD_INSTALL_" + std::to_string(n)).c_str());
    if (!question.empty()) {
      const int answer = msgbox::Run(
          HostPathOfAnsi(g_App.sourceFolder) / msgbox::kProgramName,
          msgbox::Question(TextOf("STR_APP_TITLE"), question, TextOf("STR_YES"), TextOf("STR_NO")));
      if (answer != msgbox::kFirstButton) continue;
    }
    ReadExeCDPath(g_App.exeCDPath);
    std::string target = FolderOfPath(g_App.exeCDPath) + "\\" + program;
    CleanPath(target);
    RunProgram(target, {}, true,
               WaitPump{[] {
                          g_App.PumpEvents();
                          g_App.IdleFrame();
                        },
                        [] { g_App.PumpEvents(); }});
    if (g_App.shutdownPending) break;
  }
}

}  // namespace

platform::Status WriteInstallRegistry() {
  namespace table = registry_table;
  struct Value {
    reg::Hive hive;
    const char* key;
    const char* name;
    std::string text;
  };
  const Value values[] = {
      {reg::Hive::CurrentUser, table::kGameKey, table::kInstallDir, g_App.installFolder},
      {reg::Hive::LocalMachine, table::kUninstallKey, table::kDisplayName, table::kDisplayNameText},
      {reg::Hive::LocalMachine, table::kUninstallKey, table::kUninstallString,
       table::UninstallCommand(g_App.installFolder)},
      {reg::Hive::CurrentUser, table::kGameKey, table::kVersionString,
       TextOf("STR_VERSION_STRING")},
  };
  for (const Value& value : values) {
    if (auto noted = RunJournal().BeforeRegistryWrite(value.hive, value.key, value.name);
        !noted.ok())
      return noted;
    if (auto written = reg::WriteString(value.hive, value.key, value.name, value.text);
        !written.ok())
      return written;
  }
  return platform::Ok();
}

void InstallerApp::FinishInstall() {
  // An installation run finishes in the folder it installed into; only the additional
  // installation, which installs nothing, finds the game's folder in the registry.
  if (additionalInstall) {
    if (auto folder = ReadInstallDir()) installFolder = *folder;
  }
  finishing = true;
  progressPage.SetFraction(1.0f);
  RunOnUiThread([] { RefreshPages(); });

  if (!installedOk || cancelRequested) {
    RollBackRun();
    // Possibly on the worker: the pages and the music belong to the UI.
    RunOnUiThread([this] {
      ShowPage(installMenuPage);
      music.Stop();
      music.Release();
    });
    return;
  }
  // The additional installation writes the uninstaller, shortcuts and install.log again: its
  // own run, undone whole when it fails.
  if (additionalInstall) {
    if (auto begun = RunJournal().Begin(installFolder); !begun) {
      std::fprintf(stderr, "Setup: %s\n", begun.error().c_str());
      ReportError(u"Cannot keep a record of the installation: %S", begun.error());
      PostQuitMessage(0);
      return;
    }
  }
  // Every write of the finishing steps is checked: the installation is complete only once all
  // of them are done, and until then what it replaced can come back.
  platform::Status finished = MakeShortcutsAndUninstaller();
  if (finished.ok()) {
    for (const char* entry : {"addinstf.bin", "uninstall.exe", "Media\\strings.txt", "Media"}) {
      RecordInstalled(entry);
    }
    finished = WriteLog();
  }
  if (finished.ok()) finished = WriteInstallRegistry();
  if (finished.ok()) finished = WriteOfferedSlotsFile();
  if (!finished.ok()) {
    std::fprintf(stderr, "Setup: %s\n", finished.error().c_str());
    ReportError(u"Cannot finish the installation: %S. Installation will not proceed",
                finished.error());
    RollBackRun();
    if (additionalInstall) return PostQuitMessage(0);
    ShowPage(installMenuPage);
    music.Stop();
    music.Release();
    return;
  }
  // Complete: what the run replaced is gone for good.
  RunJournal().Discard();

  OfferAdditionalInstalls();

  if (TextOf("INT_FORCEREBOOT") == "1") {
    ShowInfo(u"%S", TextOf("MSG_FORCEREBOOT"));
    shutdownPending = true;
    RestartWindows();
  }

  ReleaseInstanceLock();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  if (!shutdownPending) {
    ReadExeCDPath(exeCDPath);
    RunProgram(exeCDPath, {}, false);
  }
  // The message loop ends at once; WinMain then stops the sound and ends with 0.
  PostQuitMessage(0);
}

void InstallerApp::LogCreatedPath(std::u16string_view path) {
  // Short 8.3 names do not exist here: the long path is what the uninstaller can find again.
  RecordInstalled(platform::codepage::FileNameToAnsi(platform::codepage::Utf16ToUtf8(path)));
}

void InstallerApp::PlayGame() {
  const auto folder = ReadInstallDir();
  if (!folder) return;
  std::error_code ec;
  fs::current_path(HostPathOfAnsi(*folder), ec);
  const std::string game = *folder + "\\" + TextOf("PATH_GAME_EXE");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  RunProgram(game, {}, false);
  PostQuitMessage(0);
}

}  // namespace installer
