#include "uninstall/Uninstall.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "installer/install/interrupted_run.h"
#include "installer/install/unfinished_uninstall.h"
#include "installer/removal/removal.h"
#include "installer/system/helpers.h"
#include "installer/system/message_boxes.h"
#include "installer/system/msgbox_command.h"
#include "installer/system/registry_table.h"
#include "installer/toolkit/font_charset.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/lock.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "strtable/resstringtable.h"

namespace uninstall {
namespace {

namespace fs = std::filesystem;
namespace msgbox = installer::msgbox;
namespace registry = platform::registry;
namespace table = installer::registry_table;
using strtable::g_StringTable;

// A line of install.log longer than this is refused whole: a path cut short could name a
// different file.
constexpr size_t kMaxLogLine = 259;
constexpr int kDeleteListSize = 512;

struct Texts {
  std::string title, confirm, success, fail, yes, no;
};

Texts FetchTexts() {
  // GetA returns a shared buffer: copy each text at once.
  Texts texts;
  texts.title = g_StringTable.GetA("STR_APP_TITLE");
  texts.confirm = g_StringTable.GetA("MSG_CONFIRM_UNINSTALL");
  texts.success = g_StringTable.GetA("MSG_UNINSTALL_SUCCESS");
  texts.fail = g_StringTable.GetA("MSG_UNINSTALL_FAIL");
  texts.yes = g_StringTable.GetA("STR_YES");
  texts.no = g_StringTable.GetA("STR_NO");
  return texts;
}

// The lines of install.log with their trailing CR and LF removed; an end of file right after a
// line feed adds nothing. Overlong lines go to `refused`.
std::vector<std::string> SplitLog(const std::string& bytes, std::vector<std::string>& refused) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    if (line.size() > kMaxLogLine) {
      refused.push_back(line);
    } else {
      lines.push_back(line);
    }
    start = end + 1;
  }
  return lines;
}

// What the installer made for the user, by the names this game's string table gives it: the
// program group and the desktop's game shortcut (installer/engine/finish_install.cpp).
installer::OwnShortcuts ShortcutsOfStrings() {
  return {installer::NameText("PATH_GAME_DIR"), {installer::NameText("TXT_GAME_ICON_DESCR")}};
}

// The Windows form of a file of the uninstaller's own folder (install.log lists them so too).
std::string OwnFile(const fs::path& host) {
  return platform::paths::HostToAnsiPath(host).value_or(host.string());
}

}  // namespace

int Run() {
  const fs::path own_path = platform::process::OwnProgramPath();
  const fs::path own_folder = own_path.parent_path();
  std::error_code ec;
  fs::current_path(own_folder, ec);

  // An uninstaller killed in its last steps could not run again: they are finished first. Its
  // own file may be among them, and then there is nothing left to do.
  if (installer::install::FinishLastSteps() && !fs::exists(own_path)) return 0;

  if (!g_StringTable.Load("Media\\strings.txt")) {
    installer::ShowPlainBox(installer::BoxIcon::Information, u"Castellan Uninstallation",
                            platform::codepage::Utf8ToUtf16(strtable::kCannotLoadMessage));
    return -1;
  }
  // install.log and the folder in the registry are in the code page of the game's language.
  installer::toolkit::SelectCharset(g_StringTable.GetA("LNG_CHARSET"));
  const Texts texts = FetchTexts();
  installer::SetBoxCaption(g_StringTable.GetW("STR_APP_TITLE"));
  const fs::path msgbox_program = own_folder / msgbox::kProgramName;

  if (msgbox::Run(msgbox_program, msgbox::Question(texts.title, texts.confirm, texts.yes,
                                                   texts.no)) != msgbox::kFirstButton)
    return 0;
  // An installation whose installer was killed is undone first, so the files it replaced are
  // back; a running installer has done so at its own start.
  if (auto no_setup_runs = platform::lock::AcquireNamed(installer::kInstanceLockName)) {
    installer::install::UndoWhatKilledStartsLeft();
  }

  auto install_dir =
      registry::ReadString(registry::Hive::CurrentUser, table::kGameKey, table::kInstallDir);
  if (!install_dir) {
    msgbox::Run(msgbox_program, msgbox::CentredNotice(texts.title, texts.fail, texts.yes));
    return 0;
  }
  const installer::RemovalScope scope(*install_dir, ShortcutsOfStrings());

  const std::string log_path = *install_dir + "\\install.log";
  auto log = platform::files::ReadFile(platform::paths::AnsiToHostPath(log_path));
  if (!log) {
    installer::ShowPlainBox(installer::BoxIcon::Information, installer::BoxCaption(),
                            g_StringTable.GetW("MSG_UNINSTALL_FAIL"));
    return 0;
  }
  std::vector<std::string> refused;
  std::vector<std::string> entries = SplitLog(*log, refused);

  // What a second run needs stays until everything else is gone: the message box program, the
  // string table, install.log and the uninstaller itself.
  const std::string strings = OwnFile(own_folder / "Media" / "strings.txt");
  const std::vector<std::string> needed = {OwnFile(msgbox_program), log_path, strings,
                                           OwnFile(own_path)};
  const std::set<std::string> kept(needed.begin(), needed.end());
  installer::RemovalReport report = installer::RemoveListedPaths(scope, entries, kept);
  refused.insert(refused.end(), report.refused.begin(), report.refused.end());
  std::vector<std::string> remaining = report.remaining;

  for (int n = 0; n < kDeleteListSize; ++n) {
    std::string value = installer::NameText(("DEL_FILE_NAME_" + std::to_string(n)).c_str());
    if (value.empty()) continue;
    std::string path = scope.Resolve(value);
    if (!scope.Allows(path)) {
      refused.push_back(value);
    } else if (!installer::DeleteFileOrTree(scope, path)) {
      remaining.push_back(path);
    }
  }
  for (const std::string& entry : refused)
    std::fprintf(stderr, "uninstall: refusing to remove a path outside the game: %s\n",
                 entry.c_str());
  for (const std::string& path : remaining)
    std::fprintf(stderr, "uninstall: could not remove %s\n", path.c_str());

  // A file that could not be removed keeps the game's record (install.log, the registry keys, the
  // uninstaller), so the uninstallation can be run again once it is free; the box names it.
  if (!remaining.empty()) {
    msgbox::Run(msgbox_program, msgbox::CentredNotice(
                                    texts.title, texts.fail + "\n" + remaining.front(), texts.yes));
    return 0;
  }
  // Nothing may be reported as removed that was not: refused paths mean failure too (they were
  // never the game's to remove, so they do not hold the rest back).
  msgbox::Run(
      msgbox_program,
      msgbox::CentredNotice(texts.title, refused.empty() ? texts.success : texts.fail, texts.yes));

  // The last steps: written down, then taken in an order that keeps the uninstaller able to run
  // until they are recorded; the folders that held it go once empty, then the folders the
  // installer made for the game's folder.
  std::vector<std::string> last = needed;
  last.push_back(OwnFile(own_folder / "Media") + "\\");
  last.push_back(OwnFile(own_folder) + "\\");
  last.push_back(scope.install_folder() + "\\");
  for (const std::string& entry : entries) {
    const std::string path = scope.Resolve(entry);
    if (scope.IsFolderAbove(path)) last.push_back(path.back() == '\\' ? path : path + "\\");
  }
  std::sort(last.begin() + static_cast<std::ptrdiff_t>(needed.size()) + 3, last.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  if (auto recorded = installer::install::RecordLastSteps(scope.install_folder(), last);
      !recorded.ok()) {
    std::fprintf(stderr, "uninstall: %s\n", recorded.error().c_str());
    return 0;
  }
  installer::install::FinishLastSteps();
  return 0;
}

}  // namespace uninstall
