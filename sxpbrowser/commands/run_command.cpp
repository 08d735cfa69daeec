#include "sxpbrowser/commands/run_command.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/heap.h"
#include "messaging/command_list.h"
#include "platform/files.h"
#include "sxpbrowser/commands/picked_files.h"
#include "sxpbrowser/pages/zep_page.h"

namespace sxpbrowser {
namespace {

constexpr int kMaxReferenceName = 39;  // longer "<%...>" references are left alone
constexpr int kMaxVariableName = 47;
constexpr int kMaxAttachedFile = 16383;

// A heap text with its block size, as ReplaceAll wants it.
struct HeapText {
  char* text;
  int capacity;

  explicit HeapText(const char* source) {
    capacity = static_cast<int>(std::strlen(source)) + 1;
    text = static_cast<char*>(_ExMalloc(capacity));
    std::memcpy(text, source, capacity);
  }
  ~HeapText() { _ExFree(text); }
  HeapText(const HeapText&) = delete;
  HeapText& operator=(const HeapText&) = delete;

  void Replace(const std::string& find, const std::string& replacement) {
    ReplaceAll(&text, find.c_str(), replacement.c_str(), &capacity);
  }
  void Take(char* block, int size) {
    _ExFree(text);
    text = block;
    capacity = size;
  }
};

// Bytes the command-list reader would take apart, and every byte outside printable ASCII,
// become "\XX", which the reader turns back into the same byte.
std::string Escape(const char* value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char* p = value; *p != '\0'; ++p) {
    auto byte = static_cast<unsigned char>(*p);
    if (byte < 0x20 || byte > 0x7F || byte == '&' || byte == '|' || byte == '\\') {
      out += '\\';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += static_cast<char>(byte);
    }
  }
  return out;
}

// The variable in the current page or the page before it; persistent variables reach their
// cookie files before a page is searched.
const char* LookUpReference(Browser* browser, const char* name) {
  for (int index = browser->current; index >= 0 && index >= browser->current - 1; --index) {
    if (index >= browser->pageCount) continue;
    ZepPage* page = browser->pages[index];
    page->SaveCookies();
    if (const char* value = page->FindVariable(name)) return value;
  }
  return nullptr;
}

void FillReferences(Browser* browser, HeapText& work) {
  const Rect& rect = browser->rect;
  std::vector<std::string> filled;
  std::size_t scan = 0;
  for (;;) {
    work.Replace("<#WinH#>", std::to_string(rect.y1 - rect.y0 + 1));
    work.Replace("<#WinW#>", std::to_string(rect.x1 - rect.x0 + 1));
    std::string_view text(work.text);
    std::size_t open = text.find("<%", scan);
    if (open == std::string_view::npos) return;
    std::size_t close = text.find('>', open + 1);
    if (close == std::string_view::npos || close - open - 1 > kMaxReferenceName) {
      scan = open + 1;
      continue;
    }
    std::string name(text.substr(open + 1, close - open - 1));
    const char* value = nullptr;
    bool seen = false;
    for (const std::string& done : filled) seen = seen || done == name;
    if (!seen && browser->CurrentPage() != nullptr) value = LookUpReference(browser, name.c_str());
    if (value == nullptr) {
      scan = open + 2;
      continue;
    }
    std::string escaped = Escape(value);
    filled.push_back(name);
    work.Replace("<" + name + ">", escaped);
    scan = 0;
  }
}

// The bytes of the file a variable names, when it is a small file a page may show: a cached
// file or one the user picked, never the game's settings.
bool ReadAttachedFile(const char* path, std::string* bytes) {
  const auto attachable = AttachablePath(path);
  if (!attachable) return false;
  std::error_code error;
  const auto size = std::filesystem::file_size(*attachable, error);
  if (error || size > static_cast<std::uintmax_t>(kMaxAttachedFile)) return false;
  auto read = platform::files::ReadFile(*attachable);
  if (!read || read->size() > static_cast<std::size_t>(kMaxAttachedFile)) return false;
  *bytes = std::move(*read);
  return true;
}

// Arguments that are exactly "<@%name>" become the bytes of the file named by the current
// page's variable; true when one did.
bool AttachFiles(Browser* browser, messaging::CommandList& list) {
  ZepPage* page = browser->CurrentPage();
  if (page == nullptr) return false;
  bool changed = false;
  for (int c = 0; c < list.count; ++c) {
    messaging::Command& command = list.commands[c];
    for (int a = 0; a < command.argc; ++a) {
      int length = command.arglens[a];
      if (length < 3 || std::memcmp(command.args[a], "<@%", 3) != 0) continue;
      std::string name(command.args[a] + 2, length - 3);
      if (name.size() > kMaxVariableName) continue;
      const char* value = page->FindVariable(name.c_str());
      std::string bytes;
      if (value == nullptr || *value == '\0' || !ReadAttachedFile(value, &bytes)) continue;
      char* block = static_cast<char*>(_ExMalloc(static_cast<int>(bytes.size()) + 1));
      std::memcpy(block, bytes.data(), bytes.size());
      block[bytes.size()] = '\0';
      _ExFree(command.args[a]);
      command.args[a] = block;
      command.arglens[a] = static_cast<int>(bytes.size());
      changed = true;
    }
  }
  return changed;
}

}  // namespace

bool RunCommand(Browser* browser, const char* text) {
  HeapText work(text);
  FillReferences(browser, work);
  messaging::CommandList list;
  list.ParseText(work.text);
  if (AttachFiles(browser, list)) {
    int size = list.WriteText(nullptr, 0);
    if (size > 0) {
      auto* block = static_cast<char*>(_ExMalloc(size));
      list.WriteText(block, size);
      work.Take(block, size);
    }
  }
  return RouteRequest(browser, work.text, true) != 0;
}

}  // namespace sxpbrowser
