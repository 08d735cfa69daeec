#include "sxpbrowser/commands/run_command.h"

#include <cstring>
#include <string>
#include <vector>

#include "host/heap.h"
#include "messaging/command_list.h"
#include "sxpbrowser/commands/fill_references.h"
#include "sxpbrowser/commands/page_files.h"
#include "sxpbrowser/pages/zep_page.h"

namespace sxpbrowser {
namespace {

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

  void Take(char* block, int size) {
    _ExFree(text);
    text = block;
    capacity = size;
  }
};

// The bytes of the file a variable names, when it is a small file a page may have.
bool ReadAttachedFile(const char* path, std::string* bytes) {
  auto read = ReadForPage(PageFilePath(path), kMaxAttachedFile);
  if (!read) return false;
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
  const std::string filled = FillReferences(browser, text);
  HeapText work(filled.c_str());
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
