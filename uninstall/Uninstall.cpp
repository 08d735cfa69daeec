#include "uninstall/Uninstall.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "installer/install/interrupted_run.h"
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

void DeleteRegistryKeys() {
  // The parent key stays (and exists afterwards), as it always did.
  (void)registry::CreateKey(registry::Hive::CurrentUser, "SOFTWARE\\TarnwellWorks");
  (void)registry::DeleteKey(registry::Hive::CurrentUser, table::kGameKey);
  (void)registry::DeleteKey(registry::Hive::LocalMachine, table::kUninstallKey);
}

// A program may remove its own file here while it runs, so the uninstaller removes itself and
// then the folders that held it, when they are empty and inside the game.
void SelfDelete(const installer::RemovalScope& scope, const fs::path& own_path) {
  ::unlink(own_path.c_str());
  for (fs::path folder :
       {own_path.parent_path(), platform::paths::AnsiToHostPath(scope.install_folder())}) {
    auto windows = platform::paths::HostToAnsiPath(folder);
    if (windows && scope.Allows(*windows)) ::rmdir(folder.c_str());
  }
}

}  // namespace

int Run() {
  const fs::path own_path = platform::process::OwnProgramPath();
  const fs::path own_folder = own_path.parent_path();
  std::error_code ec;
  fs::current_path(own_folder, ec);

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

  auto log =
      platform::files::ReadFile(platform::paths::AnsiToHostPath(*install_dir + "\\install.log"));
  if (!log) {
    installer::ShowPlainBox(installer::BoxIcon::Information, installer::BoxCaption(),
                            g_StringTable.GetW("MSG_UNINSTALL_FAIL"));
    return 0;
  }
  std::vector<std::string> refused;
  std::vector<std::string> entries = SplitLog(*log, refused);

  // "MsgBox.exe" is needed for the final notice, so the passes leave it alone.
  std::set<std::string> kept;
  if (auto own = platform::paths::HostToAnsiPath(msgbox_program)) kept.insert(*own);
  installer::RemovalReport report = installer::RemoveListedPaths(scope, entries, kept);
  refused.insert(refused.end(), report.refused.begin(), report.refused.end());
  bool failed = !report.remaining.empty();

  for (int n = 0; n < kDeleteListSize; ++n) {
    std::string value = installer::NameText(("DEL_FILE_NAME_" + std::to_string(n)).c_str());
    if (value.empty()) continue;
    std::string path = scope.Resolve(value);
    if (!scope.Allows(path)) {
      refused.push_back(value);
    } else if (!installer::DeleteFileOrTree(scope, path)) {
      failed = true;
    }
  }
  for (const std::string& entry : refused)
    std::fprintf(stderr, "uninstall: refusing to remove a path outside the game: %s\n",
                 entry.c_str());
  for (const std::string& path : report.remaining)
    std::fprintf(stderr, "uninstall: could not remove %s\n", path.c_str());

  // Nothing may be reported as removed that was not: refused or remaining paths mean failure.
  failed = failed || !refused.empty();
  msgbox::Run(msgbox_program,
              msgbox::CentredNotice(texts.title, failed ? texts.fail : texts.success, texts.yes));

  ::unlink(msgbox_program.c_str());
  ::unlink(platform::paths::AnsiToHostPath(*install_dir + "\\install.log").c_str());
  DeleteRegistryKeys();
  SelfDelete(scope, own_path);
  // The folders the installer made for the game's folder can go only once that folder has.
  installer::RemoveListedFoldersAbove(scope, entries);
  return 0;
}

}  // namespace uninstall
