#include "sxpbrowser/elements/element_fbrowse.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "host/engine.h"
#include "messaging/debug_log.h"
#include "platform/drives.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "sxpbrowser/commands/cache_names.h"
#include "sxpbrowser/commands/callback_registry.h"
#include "sxpbrowser/commands/page_content.h"
#include "sxpbrowser/commands/picked_files.h"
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

// A name a click hands back: one entry of the folder, never a path.
bool IsBareName(const char* name) {
  return platform::paths::IsContainedName(name) && std::strpbrk(name, "\\/") == nullptr;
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

  FillDrives(fb);
  std::string folder = fb->folder;
  // Outside every drive (a game folder off the fake root) the list starts at drive C.
  if (folder.empty()) folder = platform::drives::CurrentFolder().value_or("C:");
  RemoveTrailingSeparator(folder);
  CopyCut(fb->folder, static_cast<std::size_t>(fb->folderCapacity), folder.c_str());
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

  auto path = CachePath(kFileListName);
  if (!path || !WriteForPage(*path, out)) {
    messaging::WriteLog("file list not written: %s\n", kFileListName);
    return false;
  }
  StorePendingClick(browser, kFileListCommand);
  return true;
}

void FileBrowser_OnCommand(char** arguments, int argumentCount) {
  FileBrowser* fb = g_CurrentFileBrowser;
  if (fb == nullptr || argumentCount < 1) return;
  int capacity = 0;
  char* folder = FolderBuffer(fb, &capacity);
  std::string_view command = arguments[0];
  const char* operand = argumentCount >= 2 ? arguments[1] : nullptr;
  const char* mask = fb->mask;

  if (command == "updir" && folder != nullptr) {
    char* last = nullptr;
    for (char* p = folder; *p != '\0'; ++p) {
      if (IsSeparator(*p)) last = p;
    }
    if (last != nullptr) *last = '\0';
    NoteVariableWritten(fb->browser->CurrentPage(), folder);
    FileBrowser_WriteList(fb->browser, folder, &mask, 1, fb->tag, fb->tag);
  } else if (command == "chdir" && folder != nullptr && operand != nullptr && IsBareName(operand)) {
    std::string next = std::string(folder) + "\\" + operand;
    // A folder cut to fit its variable would be another folder.
    if (next.size() + 1 > static_cast<std::size_t>(capacity)) return;
    CopyCut(folder, static_cast<std::size_t>(capacity), next.c_str());
    NoteVariableWritten(fb->browser->CurrentPage(), folder);
    FileBrowser_WriteList(fb->browser, folder, &mask, 1, fb->tag, fb->tag);
  } else if (command == "file" && operand != nullptr && IsBareName(operand)) {
    std::string base = folder != nullptr ? folder : "";
    if (!platform::drives::DriveFolder(base)) return;
    std::string path = base + "\\" + operand;
    std::replace(path.begin(), path.end(), '\\', '/');
    RememberPickedFile(path);
    PublishToVariable(fb->browser, fb->pathVariable, "", path.c_str());
    PublishToVariable(fb->browser, fb->nameVariable, "", operand);
  }
}

}  // namespace sxpbrowser
