#include "sxpbrowser/elements/element_fbrowse.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "host/engine.h"
#include "messaging/debug_log.h"
#include "platform/drives.h"
#include "sxpbrowser/commands/cache_names.h"
#include "sxpbrowser/commands/callback_registry.h"
#include "sxpbrowser/commands/page_content.h"
#include "sxpbrowser/commands/picked_files.h"
#include "sxpbrowser/commands/user_acts.h"
#include "sxpbrowser/elements/element_support.h"
#include "sxpbrowser/page_data.h"
#include "sxpbrowser/pages/frame_schedule.h"
#include "sxpbrowser/pages/page_box.h"
#include "sxpbrowser/pages/page_disk.h"
#include "sxpbrowser/pages/zep_page.h"

namespace sxpbrowser {
namespace {

constexpr std::size_t kMaxFiles = 400;
constexpr std::size_t kMaxFolders = 200;
constexpr std::size_t kRootLength = 3;  // "C:\": a longer folder has a parent to go up to
constexpr char kUpText[] = "|Internet/Cash/folder.gp,0,0,1,1|..";
constexpr std::size_t kUpPadding = 71;
constexpr char kFolderSprite[] = "|Internet/Cash/folder.gp,0,0,0,0|";

FileBrowser* g_CurrentFileBrowser = nullptr;

// Where the user's browsing stands, kept apart from the page's variables (which pages and
// answers write): the folder the list shows and the entries it offers. A click names one of
// these entries, never a path, and only the user's clicks move the list out of the game folder.
struct Browsing {
  std::string folder;  // drive form without a trailing separator; empty before the first list
  bool up = false;     // the list offers the way up
  std::vector<std::string> folders, files;
};

Browsing& Shown() {
  static Browsing shown;
  return shown;
}

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// Names go into page source as the text of a link and into a command: "&" and "|" would split
// the command, and quotes, braces, "<", ">", "~", "\" and control bytes would end the text,
// start a tag, a fragment or an escape, or break the line.
bool IsListable(std::string_view name) {
  for (char c : name) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || std::strchr("&|\"{}<>~\\", c) != nullptr) return false;
  }
  return true;
}

bool Offers(const std::vector<std::string>& entries, const char* name) {
  return name != nullptr && std::binary_search(entries.begin(), entries.end(), name);
}

// True when the drive folder lies in the game folder: a page may start the list there, as it may
// have every file there anyway (commands/page_files.h).
bool InGameFolder(const std::string& folder) {
  const auto host = platform::drives::DriveFolder(folder);
  if (!host) return false;
  std::error_code folder_error, game_error;
  const std::filesystem::path real = std::filesystem::canonical(*host, folder_error);
  const std::filesystem::path game = std::filesystem::canonical(GameFolder(), game_error);
  if (folder_error || game_error) return false;
  return std::mismatch(game.begin(), game.end(), real.begin(), real.end()).first == game.end();
}

void RemoveTrailingSeparator(std::string& folder) {
  if (!folder.empty() && IsSeparator(folder.back())) folder.pop_back();
}

void AppendEntry(std::string& out, std::size_t k, const char* box, std::uint32_t callback,
                 const std::string& command, const std::string& text) {
  out += "#txt[%FDR" + std::to_string(k) + "](" + box;
  out += k == 0 ? std::string("[x:0,y:0") : "[x:0,y:%FDR" + std::to_string(k - 1);
  out += ",w:1000,h:1000],{LW_proc&" + std::to_string(callback) + "&" + command + "},\"{" + text +
         "}\")\n";
}

void Release(Browser*, void* data, int) {
  if (g_CurrentFileBrowser == data) g_CurrentFileBrowser = nullptr;
}

// The drop-down of the first placed element named `name` in the page's boxes, or null.
ComboBox* FindDriveDropDown(ZepPage* page, const char* name) {
  for (int b = 0; b < page->boxCount; ++b) {
    PageBox* box = page->boxes[b];
    for (int i = 0; i < box->placedCount; ++i) {
      const PlacedElement& placed = box->placed[i];
      if (std::strcmp(placed.name, name) != 0) continue;
      if (placed.firstWidget >= BoxWidgetCount(box)) return nullptr;
      // The named element must really have made a drop-down first.
      return dynamic_cast<ComboBox*>(box->dialogs->widgets[placed.firstWidget]);
    }
  }
  return nullptr;
}

void FillDrives(FileBrowser* fb) {
  fb->drives->Clear();
  char wanted = static_cast<char>(std::toupper(static_cast<unsigned char>(fb->folder[0])));
  for (std::string drive : platform::drives::LogicalDrives()) {
    for (char& c : drive) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (drive[0] < 'C') continue;
    fb->drives->AddLine(drive.c_str());
    if (drive[0] == wanted) fb->drives->current_line = fb->drives->line_count - 1;
  }
}

// The folder variable's buffer on the browser's current page, or null.
char* FolderBuffer(FileBrowser* fb, int* capacity) {
  ZepPage* page = fb->browser->CurrentPage();
  char* value = page != nullptr ? page->FindVariable(fb->folderVariable) : nullptr;
  if (value != nullptr) *capacity = VariableCapacity(page, fb->folderVariable);
  return value;
}

bool WriteOwnList(FileBrowser* fb) {
  const char* mask = fb->mask;
  return FileBrowser_WriteList(fb->browser, fb->folder, &mask, 1, fb->tag, fb->tag);
}

}  // namespace

bool FileBrowser_Create(Browser* browser, PageBox*, int*, int*, int*, int*, int commandCount,
                        char** commands, int stringCount, char** strings, const char*) {
  ZepPage* page = browser->CurrentPage();
  if (commandCount < 3 || stringCount < 3 || page == nullptr) return true;
  ComboBox* drives = FindDriveDropDown(page, strings[0]);
  if (drives == nullptr) return true;

  auto* fb = static_cast<FileBrowser*>(
      browser->AddFrameHandler(FileBrowser_Process, Release, sizeof(FileBrowser)));
  if (fb == nullptr) return true;
  g_CurrentFileBrowser = fb;
  fb->browser = browser;
  fb->drives = drives;
  CopyCut(fb->tag, sizeof fb->tag, strings[1]);
  CopyCut(fb->mask, sizeof fb->mask, strings[2]);
  CopyCut(fb->folderVariable, sizeof fb->folderVariable, commands[0]);
  CopyCut(fb->pathVariable, sizeof fb->pathVariable, commands[1]);
  CopyCut(fb->nameVariable, sizeof fb->nameVariable, commands[2]);
  fb->folder = browser->AddPageVariable(fb->folderVariable, kElementVariableCapacity);
  browser->AddPageVariable(fb->pathVariable, kElementVariableCapacity);
  browser->AddPageVariable(fb->nameVariable, kElementVariableCapacity);
  fb->folderCapacity = VariableCapacity(page, fb->folderVariable);
  // Only the user's choice in the drop-down moves the list to another drive.
  TieFrameHandler(page, fb, drives);

  std::string folder = fb->folder;
  RemoveTrailingSeparator(folder);
  // The variable shows the user's folder (the page rebuilt with its list); a page or an answer
  // may name another one of the game folder only.
  if (!folder.empty() && folder != Shown().folder && !InGameFolder(folder)) {
    messaging::WriteLog("file browser: not a folder a page may open: %s\n", folder.c_str());
    folder.clear();
  }
  // Outside every drive (a game folder off the fake root) the list starts at drive C.
  if (folder.empty()) folder = platform::drives::CurrentFolder().value_or("C:");
  RemoveTrailingSeparator(folder);
  CopyCut(fb->folder, static_cast<std::size_t>(fb->folderCapacity), folder.c_str());
  FillDrives(fb);
  NoteVariableWritten(page, fb->folder);

  // LW_file is rebuilding the page with the list this element asked for.
  if (!FileRebuildFlag) WriteOwnList(fb);
  fb->driveLine = drives->current_line;
  return true;
}

void FileBrowser_Process(Browser* browser, void* data, int) {
  auto* fb = static_cast<FileBrowser*>(data);
  int line = fb->drives->current_line;
  if (line == fb->driveLine || line < 0 || line >= fb->drives->line_count) return;
  char drive[3] = {};
  std::strncpy(drive, fb->drives->lines[line], 2);
  CopyCut(fb->folder, static_cast<std::size_t>(fb->folderCapacity), drive);
  NoteVariableWritten(browser->CurrentPage(), fb->folder);
  // Once the list is loaded the rebuilt page makes a new element with the new line; a list that
  // could not be written is not tried again every frame.
  if (!WriteOwnList(fb)) fb->driveLine = line;
}

bool FileBrowser_WriteList(Browser* browser, const char* folder, const char* const* masks,
                           int maskCount, const char* tag, const char* boxName) {
  std::string searched = folder;
  RemoveTrailingSeparator(searched);
  std::vector<std::string> folders, files;
  if (auto host = platform::drives::DriveFolder(searched)) {
    for (int m = 0; m < maskCount; ++m) {
      auto entries = platform::drives::FindFiles(*host, masks[m]);
      if (!entries) continue;
      for (platform::drives::Entry& entry : *entries) {
        if (!IsListable(entry.name)) continue;
        if (entry.folder) {
          if (entry.name != "." && entry.name != "..") folders.push_back(std::move(entry.name));
        } else {
          files.push_back(std::move(entry.name));
        }
      }
    }
  }
  if (files.size() > kMaxFiles) files.resize(kMaxFiles);
  if (folders.size() > kMaxFolders) folders.resize(kMaxFolders);
  std::sort(files.begin(), files.end());
  std::sort(folders.begin(), folders.end());

  std::uint32_t callback = RegisterCallback(FileBrowser_OnCommand);
  std::string out = std::string("<") + tag + ">\n#font(RC12,BC12,RC12)\n";
  std::size_t k = 0;
  if (std::strlen(folder) > kRootLength) {
    AppendEntry(out, k++, boxName, callback, "updir", kUpText + std::string(kUpPadding, ' '));
  }
  for (const std::string& name : folders) {
    AppendEntry(out, k++, boxName, callback, "chdir&" + name, kFolderSprite + name);
  }
  for (const std::string& name : files)
    AppendEntry(out, k++, boxName, callback, "file&" + name, name);
  out += std::string("<") + tag + ">\n";

  Browsing& shown = Shown();
  shown.folder = searched;
  shown.up = std::strlen(folder) > kRootLength;
  shown.folders = std::move(folders);
  shown.files = std::move(files);
  auto path = CachePath(kFileListName);
  if (!path || !WriteForPage(*path, out)) {
    messaging::WriteLog("file list not written: %s\n", kFileListName);
    return false;
  }
  StorePendingClick(browser, kFileListCommand);
  return true;
}

void FileBrowser_Forget() {
  Shown() = Browsing{};
}

void FileBrowser_OnCommand(char** arguments, int argumentCount) {
  FileBrowser* fb = g_CurrentFileBrowser;
  if (fb == nullptr || argumentCount < 1) return;
  // The list's links run only as the user's clicks: an answer, a timer or a page's own text
  // that names the callback moves nothing and picks nothing.
  if (!IsUserAct()) {
    messaging::WriteLog("file browser: ignored a command that no click of the user gave\n");
    return;
  }
  Browsing& shown = Shown();
  if (shown.folder.empty()) return;
  std::string_view command = arguments[0];
  const char* operand = argumentCount >= 2 ? arguments[1] : nullptr;
  const char* mask = fb->mask;
  int capacity = 0;
  char* published = FolderBuffer(fb, &capacity);

  std::string next;
  if (command == "updir" && shown.up) {
    next = shown.folder.substr(0, shown.folder.find_last_of("\\/"));
  } else if (command == "chdir" && Offers(shown.folders, operand)) {
    next = shown.folder + "\\" + operand;
  } else if (command == "file" && Offers(shown.files, operand)) {
    std::string path = shown.folder + "\\" + operand;
    std::replace(path.begin(), path.end(), '\\', '/');
    RememberPickedFile(path);
    PublishToVariable(fb->browser, fb->pathVariable, "", path.c_str());
    PublishToVariable(fb->browser, fb->nameVariable, "", operand);
    return;
  } else {
    return;
  }
  // A folder cut to fit its variable would be another folder.
  if (published == nullptr || next.size() + 1 > static_cast<std::size_t>(capacity)) return;
  CopyCut(published, static_cast<std::size_t>(capacity), next.c_str());
  NoteVariableWritten(fb->browser->CurrentPage(), published);
  FileBrowser_WriteList(fb->browser, next.c_str(), &mask, 1, fb->tag, fb->tag);
}

}  // namespace sxpbrowser
