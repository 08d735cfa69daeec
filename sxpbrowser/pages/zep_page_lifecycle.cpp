// A page's life: frame handlers, variables with their cookie files, clearing, dropping its
// layout and rebuilding it from its source.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

#include "host/engine.h"
#include "messaging/debug_log.h"
#include "platform/crypto.h"
#include "platform/files.h"
#include "sxpbrowser/commands/page_files.h"
#include "sxpbrowser/commands/page_walk.h"
#include "sxpbrowser/commands/secrets.h"
#include "sxpbrowser/page_data.h"
#include "sxpbrowser/pages/frame_schedule.h"
#include "sxpbrowser/pages/name_index.h"
#include "sxpbrowser/pages/page_box.h"
#include "sxpbrowser/pages/page_disk.h"
#include "sxpbrowser/pages/page_view.h"
#include "sxpbrowser/pages/zep_page.h"
#include "sxpbrowser/transfers/upload_account.h"

namespace sxpbrowser {
namespace {

const char* VariableName(const void* records, int position) {
  return static_cast<const Variable*>(records)[position].name;
}

// Names keep their first kVariableNameLength characters, and are looked up the same way; a
// page holds one variable of a name.
constexpr name_index::Layout kVariables{static_cast<int>(sizeof(Variable)), kVariableNameLength,
                                        false, VariableName};

const Variable* FindRecord(const ZepPage* page, const char* name) {
  int position = name_index::Find(page->variables, page->variableCapacity, name, kVariables);
  return position == -1 ? nullptr : &page->variables[position];
}

bool IsProtectedCookie(const char* name) {
  return std::strcmp(name, kProtectedCookieName) == 0;
}

// The text of a value buffer, up to its NUL.
std::string TextOf(const char* value, std::size_t capacity) {
  return std::string(value, strnlen(value, capacity));
}

// Writes the cookie file at `path`, the cookie folder made when it is missing; a failure is
// logged, as the player's setting is then lost.
void WriteCookie(const char* name, const platform::paths::InsidePath& path, std::string_view bytes,
                 std::filesystem::perms mode = kPageFileMode) {
  if (!MakeFoldersForPage(path.Holder()) || !WriteForPage(path, bytes, mode)) {
    messaging::WriteLog("cookie %s not saved\n", name);
  }
}

void SaveCookie(const Variable& variable) {
  const auto path = CookiePath(variable.name);
  if (!path) return;  // a name that would leave the cookie folder is not stored
  std::string_view bytes(variable.value, variable.capacity);
  if (IsProtectedCookie(variable.name)) {
    // The page holds the account as it may show it; the password is the stored one unless the
    // page was given another.
    const std::optional<std::string> stored_bytes = ReadCookieValue(variable.name);
    const std::string stored =
        stored_bytes ? TextOf(stored_bytes->data(), stored_bytes->size()) : std::string();
    const std::string shown = TextOf(variable.value, variable.capacity);
    if (stored_bytes && shown == ShownAccount(stored)) return;  // unchanged
    std::string account = StoredAccount(shown, stored);
    account.resize(std::max(account.size(), static_cast<std::size_t>(variable.capacity)), '\0');
    platform::Result<std::string> sealed = platform::crypto::Protect(account);
    if (!sealed) return;  // never in the clear
    WriteCookie(variable.name, *path, *sealed,
                std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    ForgetSecretFiles();  // a new file, and perhaps a new key file beside it
    return;
  }
  WriteCookie(variable.name, *path, bytes);
}

void LoadCookie(Variable& variable) {
  std::optional<std::string> bytes = ReadCookieValue(variable.name);
  if (!bytes) return;
  // No page shows the upload account's password: it holds the account with the password masked.
  if (IsProtectedCookie(variable.name)) {
    bytes = ShownAccount(TextOf(bytes->data(), bytes->size()));
    bytes->resize(static_cast<std::size_t>(variable.capacity), '\0');
  }
  size_t count = std::min(bytes->size(), static_cast<size_t>(variable.capacity));
  std::memcpy(variable.value, bytes->data(), count);
  variable.value[variable.capacity - 1] = 0;  // a full file must not leave the text open
}

}  // namespace

std::optional<std::string> ReadCookieValue(const char* name) {
  const auto path = CookiePath(name);
  if (!path) return std::nullopt;
  // Read as any file a page has: a pipe or a huge file in a cookie's place never holds the game.
  platform::Result<std::string> bytes = platform::files::ReadCheckedFile(*path, kMaxPageFileBytes);
  if (!bytes) return std::nullopt;
  if (platform::crypto::IsProtected(*bytes)) {
    if (!IsProtectedCookie(name)) return std::nullopt;
    bytes = platform::crypto::Unprotect(*bytes);
    if (!bytes) return std::nullopt;
  }
  return std::move(*bytes);
}

namespace {

struct ScrollState {
  char name[16];
  int position;
  int range;
};

}  // namespace

void* ZepPage::AddFrameHandler(FrameFunction process, FrameFunction release, int size) {
  if (frameHandlerCount == frameHandlerCapacity) {
    frameHandlerCapacity = frameHandlerCapacity == 0 ? 8 : 2 * frameHandlerCapacity;
    frameHandlers = static_cast<FrameHandler*>(
        _ExRealloc(frameHandlers, frameHandlerCapacity * static_cast<int>(sizeof(FrameHandler))));
  }
  void* data = _ExMalloc(size);
  std::memset(data, 0, size);
  frameHandlers[frameHandlerCount] = FrameHandler{process, release, data, size};
  ScheduleOf(this).Added(frameHandlerCount++);
  return data;
}

int VariableCapacity(const ZepPage* page, const char* name) {
  const Variable* variable = FindRecord(page, name);
  return variable != nullptr ? variable->capacity : 0;
}

char* FindVariableBuffer(const ZepPage* page, const char* name, int* capacity) {
  const Variable* variable = FindRecord(page, name);
  *capacity = variable != nullptr ? variable->capacity : 0;
  return variable != nullptr ? variable->value : nullptr;
}

char* ZepPage::FindVariable(const char* name) {
  const Variable* variable = FindRecord(this, name);
  if (variable == nullptr) return nullptr;
  // Whoever asks by name gets the text as it stands now, even where no pass has refreshed it.
  RefreshBeforeRead(this, variable->value);
  return variable->value;
}

char* ZepPage::GetOrAddVariable(const char* name, int capacity) {
  if (char* value = FindVariable(name)) return value;
  if (capacity < 1) capacity = 1;
  void* block = variables;
  name_index::Reserve(&block, variableCount, &variableCapacity, kVariables);
  variables = static_cast<Variable*>(block);
  Variable& variable = variables[variableCount];
  std::memset(variable.name, 0, sizeof variable.name);
  std::strncpy(variable.name, name, kVariableNameLength);
  name_index::Insert(block, variableCapacity, variableCount++, kVariables);
  // Zero-filled: the whole buffer goes to the cookie file, never stale heap bytes.
  variable.value = static_cast<char*>(_ExMalloc(capacity));
  std::memset(variable.value, 0, capacity);
  variable.capacity = capacity;
  // Only the new variable reads its cookie file: the others keep what the page has given them
  // since, and making many costs one file each rather than every file again each time.
  if (IsPersistentName(name)) LoadCookie(variable);
  return variable.value;
}

void ZepPage::SyncCookie(const char* name) {
  const Variable* found = FindRecord(this, name);
  if (found == nullptr || !IsPersistentName(name)) return;
  Variable& variable = variables[found - variables];
  SaveCookie(variable);
  LoadCookie(variable);
}

void ZepPage::SaveCookies() {
  for (int i = 0; i < variableCount; ++i) {
    if (IsPersistentName(variables[i].name)) SaveCookie(variables[i]);
  }
}

void ZepPage::LoadCookies() {
  for (int i = 0; i < variableCount; ++i) {
    if (!IsPersistentName(variables[i].name)) continue;
    LoadCookie(variables[i]);
    NoteVariableWritten(this, variables[i].value);
  }
}

void ZepPage::DropLayout() {
  // The boxes go first, with their widgets, so no widget outlives what a handler releases.
  for (int i = 0; i < boxCount; ++i) FreePageBox(boxes[i]);
  delete shownBoxes;
  shownBoxes = nullptr;
  _ExFree(boxes);
  boxes = nullptr;
  boxCount = 0;
  boxCapacity = 0;
  for (int i = 0; i < frameHandlerCount; ++i) {
    FrameHandler& handler = frameHandlers[i];
    if (handler.release != nullptr) handler.release(browser, handler.data, handler.size);
    _ExFree(handler.data);
  }
  _ExFree(frameHandlers);
  frameHandlers = nullptr;
  frameHandlerCount = 0;
  frameHandlerCapacity = 0;
  if (schedule != nullptr) schedule->DropHandlers();
  _ExFree(namedFonts);
  namedFonts = nullptr;
  namedFontCount = 0;
}

void ZepPage::Clear() {
  SaveCookies();
  DropLayout();
  for (int i = 0; i < variableCount; ++i) _ExFree(variables[i].value);
  _ExFree(variables);
  _ExFree(source);
  _ExFree(requestText);
  _ExFree(resizeCommand);
  delete schedule;
  std::memset(static_cast<void*>(this), 0, sizeof *this);
  ApplyStyleDefaults();
}

void ZepPage::Rebuild() {
  PageWalk walk(this);  // commands the new parse routes may not replace the page under us
  int remembered_count = boxCount;
  auto* remembered = static_cast<ScrollState*>(
      _ExMalloc(remembered_count * static_cast<int>(sizeof(ScrollState)) + 1));
  for (int i = 0; i < boxCount; ++i) {
    std::memcpy(remembered[i].name, boxes[i]->name, sizeof remembered[i].name);
    VScrollBar* bar = boxes[i]->scrollBar;
    remembered[i].position = bar != nullptr ? bar->position : 0;
    remembered[i].range = bar != nullptr ? bar->max_value : 0;
  }

  SaveCookies();
  Variable* kept_variables = variables;
  int kept_variable_count = variableCount;
  int kept_variable_capacity = variableCapacity;
  int kept_answer_variables = answerVariableCount;
  int kept_answer_persistent = answerPersistentCount;
  variables = nullptr;
  variableCount = 0;
  variableCapacity = 0;
  _ExFree(resizeCommand);
  resizeCommand = nullptr;

  char* kept_source = source;
  int kept_source_capacity = sourceCapacity;
  char* kept_request = requestText;
  char kept_gid[sizeof gid];
  char kept_back_file[sizeof backFile];
  std::memcpy(kept_gid, gid, sizeof gid);
  std::memcpy(kept_back_file, backFile, sizeof backFile);
  Browser* kept_browser = browser;
  // Variables stay, and so does what the schedule knows of them.
  FrameSchedule* kept_schedule = schedule;
  schedule = nullptr;
  if (kept_schedule != nullptr) kept_schedule->DropHandlers();
  source = nullptr;
  requestText = nullptr;
  Clear();
  schedule = kept_schedule;
  source = kept_source;
  sourceCapacity = kept_source_capacity;
  requestText = kept_request;
  std::memcpy(gid, kept_gid, sizeof gid);
  std::memcpy(backFile, kept_back_file, sizeof backFile);
  browser = kept_browser;
  variables = kept_variables;
  variableCount = kept_variable_count;
  variableCapacity = kept_variable_capacity;
  answerVariableCount = kept_answer_variables;
  answerPersistentCount = kept_answer_persistent;

  Parse();
  LoadCookies();
  state |= kPageLoaded | kPageParsed;

  // Each box takes the scroll state of the last box of its name before.
  std::unordered_map<std::string_view, int> last_of_name;
  for (int r = 0; r < remembered_count; ++r) last_of_name[remembered[r].name] = r;
  for (int i = 0; i < boxCount; ++i) {
    VScrollBar* bar = boxes[i]->scrollBar;
    if (bar == nullptr) continue;
    auto found = last_of_name.find(boxes[i]->name);
    if (found == last_of_name.end()) continue;
    const ScrollState& state = remembered[found->second];
    bar->position = state.position;
    if (bar->position > bar->max_value) bar->max_value = state.range;
  }
  _ExFree(remembered);
}

}  // namespace sxpbrowser
