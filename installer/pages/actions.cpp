// The actions behind the pages' menus, and the language choice.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <string>

#include "installer/app/installer_app.h"
#include "installer/engine/unpack_archive.h"
#include "installer/pages/folder_picker.h"
#include "installer/pages/pages.h"
#include "installer/system/helpers.h"
#include "installer/system/message_boxes.h"
#include "installer/system/registry_table.h"
#include "installer/toolkit/font_charset.h"
#include "installer/toolkit/ui_font.h"
#include "installer/toolkit/ui_screen.h"
#include "platform/codepage.h"
#include "platform/shell.h"
#include "strtable/resstringtable.h"

namespace installer::pages {
namespace {

using strtable::g_StringTable;

constexpr std::array<std::string_view, 5> kMediaFolders = {"MediaEngl", "MediaFran", "MediaGerm",
                                                           "MediaItal", "MediaSpan"};

// A string-table text as ANSI, copied out of the thread's lookup buffer.
std::string Text(const char* key) {
  return g_StringTable.GetA(key);
}

bool EndsWithExe(std::string_view path) {
  if (path.size() < 4) return false;
  std::string tail(path.substr(path.size() - 4));
  std::transform(tail.begin(), tail.end(), tail.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return tail == ".exe";
}

// What the shell's "open" did for a path of the string table: a program starts from an
// argument vector of its own (no shell, no arguments), a document or web address goes to the
// desktop's opener. Failures are not reported.
void OpenTarget(const std::string& target) {
  if (target.empty()) return;
  if (EndsWithExe(target)) {
    RunProgram(target, {}, false);
  } else {
    (void)platform::shell::Open(platform::codepage::AnsiToFileName(target));
  }
}

// Keeps the window alive while a started program is waited for.
WaitPump IdlePump() {
  return WaitPump{[] {
                    g_App.PumpEvents();
                    g_App.IdleFrame();
                  },
                  [] { g_App.PumpEvents(); }};
}

}  // namespace

std::optional<std::string_view> MediaFolderOfLanguage(int language) {
  if (language < 1 || language > 5) return std::nullopt;
  return kMediaFolders[language - 1];
}

bool IsMediaFolderName(std::string_view name) {
  return std::find(kMediaFolders.begin(), kMediaFolders.end(), name) != kMediaFolders.end();
}

int IntOfKey(const char* key, int fallback) {
  const std::string text = Text(key);
  return text.empty() ? fallback : std::atoi(text.c_str());
}

void SelectLanguage(int language) {
  if (auto folder = MediaFolderOfLanguage(language)) SetMediaFolder(*folder);
  WriteMediaDir();
  const std::string path = MediaFolder() + "\\strings.txt";
  // The disc may have been taken out: there is no other way on than to put it back.
  while (!g_StringTable.Load(path.c_str())) {
    ReportError(u"Please, place Castellan install disk back to the drive.");
  }
  // The table's ANSI texts and the fonts then agree on what each byte means.
  if (auto charset = toolkit::SelectCharset(Text("LNG_CHARSET"))) toolkit::g_FontCharset = *charset;

  InstallerApp& app = g_App;
  UiPage* built[] = {&app.installMenuPage, &app.optionsPage,  &app.licencePage,
                     &app.playMenuPage,    &app.progressPage, &app.qualityPage};
  for (UiPage* page : built) {
    page->active = false;
    toolkit::g_Pages.push_back(page);
  }
  for (UiPage* page : built) page->Build();

  const std::u16string title = g_StringTable.GetW("STR_APP_TITLE");
  SetBoxCaption(title);
  app.SetWindowTitle(platform::codepage::Utf16ToUtf8(title));
  SetDefaultInstallFolder(app.installFolder);
}

void ShowLicencePage() {
  ShowPage(g_App.licencePage);
}

void ShowOptionsPage() {
  ShowPage(g_App.optionsPage);
}

void ShowInstallMenuPage() {
  ShowPage(g_App.installMenuPage);
}

void OpenRegistration() {
  OpenTarget(Text("PATH_GAME_REGISTER"));
}

void OpenReadme() {
  OpenTarget(Text("PATH_README"));
}

void OpenManual() {
  if (g_App.finishing) return;
  const std::string reader = Text("PATH_READER_INSTALL");
  if (!reader.empty() && !UserKeyExists(registry_table::kReaderKey)) {
    const std::string question = Text("MSG_CONFIRM_READER_INSTALL");
    if (AskYesNo(g_App.sourceFolder, question.c_str())) RunProgram(reader, {}, true, IdlePump());
  }
  OpenTarget(Text("PATH_MANUAL"));
}

void StartUninstall() {
  const auto folder = ReadInstallDir();
  if (!folder) return;
  const std::string path = *folder + "//uninstall.exe";
  if (!FileExists(path.c_str())) return;
  // Started from an argument vector: the folder comes from the registry and is never parsed.
  RunProgram(path, {}, false);
  PostQuitMessage(0);
}

void QuitInstaller() {
  PostQuitMessage(0);
}

std::optional<std::string> FolderFromPick(std::string_view picked, std::string_view game_dir) {
  if (picked.size() <= 2 || picked[1] != ':') return std::nullopt;
  std::string folder(picked);
  if (folder.back() != '\\') folder += '\\';
  folder += game_dir;
  return folder;
}

void BrowseInstallFolder() {
  const std::string title = Text("TXT_SELECT_DIRECTORY");
  if (auto picked = PickFolder(title)) {
    if (auto folder = FolderFromPick(*picked, Text("PATH_GAME_DIR"))) g_App.installFolder = *folder;
  }
  g_App.optionsPage.RefreshFolder();
}

void ContinueWithQuality() {
  const auto pack = g_App.qualityPage.ChosenPack();
  if (!pack) return;
  UnpackArchive(pack->c_str(), g_App.installFolder.c_str());
  g_App.FinishInstall();
}

}  // namespace installer::pages
