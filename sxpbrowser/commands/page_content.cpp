#include "sxpbrowser/commands/page_content.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "host/engine.h"
#include "host/heap.h"
#include "messaging/debug_log.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "sxpbrowser/commands/cache_names.h"
#include "sxpbrowser/commands/lw_commands.h"
#include "sxpbrowser/commands/page_files.h"
#include "sxpbrowser/commands/page_updates.h"
#include "sxpbrowser/commands/page_walk.h"
#include "sxpbrowser/commands/restricted_command.h"
#include "sxpbrowser/library.h"
#include "sxpbrowser/page_data.h"
#include "sxpbrowser/pages/frame_schedule.h"
#include "sxpbrowser/pages/page_disk.h"
#include "sxpbrowser/pages/page_limits.h"
#include "sxpbrowser/pages/zep_page.h"

namespace sxpbrowser {

bool FileRebuildFlag = false;
bool DeliveryRebuildFlag = false;

namespace {

constexpr char kGoBack[] = "<!goback!>";
constexpr std::size_t kMarkerLimit = 32;
constexpr int kMaxCacheName = 64;  // delivered names must be shorter
constexpr int kVariableValueLimit = 511;

constexpr char kCacheFolder[] = "Internet\\Cash";

// "tempzep_*.zep", in any case, as the folder search of a case-blind file system finds them.
bool IsBackSourceName(std::string_view name) {
  auto lower = [](std::string_view text) {
    std::string result(text);
    for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
  };
  std::string folded = lower(name);
  return folded.size() >= 12 && folded.compare(0, 8, "tempzep_") == 0 &&
         folded.compare(folded.size() - 4, 4, ".zep") == 0;
}

bool WriteCache(const char* name, std::string_view bytes) {
  auto path = CachePath(name);
  return path && WriteRefetchableForPage(*path, bytes);
}

// The same under the cache folder found once for a command of many files.
bool WriteCache(const std::optional<platform::paths::InsidePath>& cache, const char* name,
                std::string_view bytes) {
  auto path = CachePath(cache, name);
  return path && WriteRefetchableForPage(*path, bytes);
}

// The text every source that arrives whole starts with; empty when the cache has none.
std::string ReadDefaultSource() {
  return ReadForPage(CachePath("default.zep")).value_or("");
}

// Saves the page's source as a back file; its name as the page refers to it, or empty when
// the page has no source or the file cannot be written.
std::string SaveBackSource(const ZepPage* page) {
  if (page->source == nullptr) return {};
  char file[32];
  std::snprintf(file, sizeof file, "tempzep_%X.zep", platform::clock::GetTickCount());
  if (!WriteCache(file, page->source)) return {};
  return std::string("Internet/Cash/") + file;
}

// Clears the page to a fresh one that keeps its id, browser and request text, with `head`
// followed by `body` as its source, waiting to be loaded and parsed again. The two are copied
// straight into the source: a page's text may be tens of megabytes.
void ResetPage(ZepPage* page, std::string_view head, std::string_view body = {}) {
  char gid[sizeof page->gid];
  std::memcpy(gid, page->gid, sizeof gid);
  Browser* browser = page->browser;
  char* request_text = page->requestText;
  page->requestText = nullptr;
  page->Clear();
  std::memcpy(page->gid, gid, sizeof gid);
  page->browser = browser;
  page->requestText = request_text;

  const std::size_t length = head.size() + body.size();
  page->source = static_cast<char*>(_ExMalloc(static_cast<int>(length + 1)));
  if (!head.empty()) std::memcpy(page->source, head.data(), head.size());
  if (!body.empty()) std::memcpy(page->source + head.size(), body.data(), body.size());
  page->source[length] = '\0';
  page->sourceCapacity = static_cast<int>(length + 1);
  page->state &= ~(kPageLoaded | kPageParsed);
  for (int i = 0; i < 8; ++i) {
    page->timerDue[i] = 0;
    page->timerAction[i][0] = '\0';
  }
}

// The page's new source is the default text followed by `text`; its old source becomes the
// back file that "<!goback!>" links lead to. True when a back file was written.
bool ReplaceWhole(ZepPage* page, std::string_view text) {
  std::string back = SaveBackSource(page);
  ResetPage(page, ReadDefaultSource(), text);
  if (back.empty()) return false;
  std::string link = "LW_pfile&" + back;
  ReplaceAll(&page->source, kGoBack, link.c_str(), &page->sourceCapacity);
  std::snprintf(page->backFile, sizeof page->backFile, "%s", back.c_str());
  return true;
}

// The marker a tagged text starts with: up to and including the first ">" among its first 32
// characters, else those 32 characters.
std::string_view Marker(std::string_view text) {
  std::string_view head = text.substr(0, kMarkerLimit);
  std::size_t close = head.find('>');
  return close == std::string_view::npos ? head : head.substr(0, close + 1);
}

void ReplaceInSource(ZepPage* page, std::string_view marker, std::string_view part) {
  std::string_view source(page->source);
  std::size_t first = source.find(marker);
  if (first == std::string_view::npos) return;
  std::size_t second = source.find(marker, first + 1);
  if (second == std::string_view::npos) return;
  std::size_t end = second + marker.size();
  std::size_t old_length = source.size();
  std::size_t new_length = old_length - (end - first) + part.size();
  if (new_length + 1 > static_cast<std::size_t>(page->sourceCapacity)) {
    page->sourceCapacity = static_cast<int>(new_length + 1);
    page->source = static_cast<char*>(_ExRealloc(page->source, page->sourceCapacity));
  }
  std::memmove(page->source + first + part.size(), page->source + end, old_length - end + 1);
  std::memcpy(page->source + first, part.data(), part.size());
}

// Puts `text` into the page: ":" runs a click command, a tagged text on a page with a source
// replaces its parts, anything else replaces the whole source. Returns which it did. A tagged
// replacement changes only the source: its caller marks the page for the rebuild. The others
// may read or drop what a rebuild makes, so the page updates marked so far run first.
enum class Put { Command, Tagged, Whole, WholeWithBack };
Put PutText(ZepPage* page, std::string_view text) {
  if (!text.empty() && text[0] == '<' && page->source != nullptr) {
    ReplaceTaggedParts(page, std::string(text).c_str());
    return Put::Tagged;
  }
  RunPageUpdates();
  if (!text.empty() && text[0] == ':') {
    RunRestrictedCommand(page->browser, std::string(text.substr(1)).c_str());
    return Put::Command;
  }
  return ReplaceWhole(page, text) ? Put::WholeWithBack : Put::Whole;
}

}  // namespace

void ReplaceTaggedParts(ZepPage* page, const char* incoming) {
  std::string_view text(incoming);
  bool ended_at_marker = true;
  while (ended_at_marker && !text.empty() && text[0] == '<') {
    // Each part searches and moves the page's text once: an answer's parts share one budget.
    std::string_view marker = Marker(text);
    std::size_t close = text.find(marker, 1);
    ended_at_marker = close != std::string_view::npos;
    std::string_view part = ended_at_marker ? text.substr(0, close + marker.size()) : text;
    if (!ChargeTaggedWork(std::strlen(page->source) + part.size())) break;
    ReplaceInSource(page, marker, part);
    if (!ended_at_marker) break;
    text.remove_prefix(part.size());
    // Whatever lies between two tagged parts is dropped, up to the next part's "<".
    std::size_t next = text.find('<');
    text.remove_prefix(next == std::string_view::npos ? text.size() : next);
  }
}

void LwShow(int argc, char** args, int* lens) {
  SetCurPtr(0);
  if (argc < 2) return;
  ZepPage* page = FindPageByGid(Gid(argc, args));
  if (page == nullptr || DeferWhileWalked(page, "LW_show", argc, args, lens)) return;
  switch (PutText(page, args[0])) {
    case Put::Tagged:
      MarkRebuild(page, RebuildBy::Text);
      MarkSourceWrite(page);
      break;
    case Put::WholeWithBack:
      WriteSourceFile(page);
      break;
    case Put::Command:
    case Put::Whole:
      break;
  }
}

void LwFile(int argc, char** args, int* lens) {
  if (argc < 2) return;
  ZepPage* page = FindPageByGid(Gid(argc, args));
  if (page == nullptr) return;
  auto path = PageFilePath(args[0]);
  if (path) RunPageUpdatesBeforeReading(*path);
  auto text = ReadForPage(path);
  if (!text || DeferWhileWalked(page, "LW_file", argc, args, lens)) return;
  switch (PutText(page, *text)) {
    case Put::Tagged:
      // A file read while LW_file rebuilds a page changes the source without a rebuild.
      if (!FileRebuildFlag) MarkRebuild(page, RebuildBy::File);
      MarkSourceWrite(page);
      break;
    case Put::Whole:
    case Put::WholeWithBack:
      WriteSourceFile(page);
      break;
    case Put::Command:
      break;
  }
}

void LwPfile(int argc, char** args, int* lens) {
  SetCurPtr(0);
  if (argc < 2) return;
  ZepPage* page = FindPageByGid(Gid(argc, args));
  if (page == nullptr) return;
  auto saved = ReadForPage(PageFilePath(args[0]));
  if (!saved || DeferWhileWalked(page, "LW_pfile", argc, args, lens)) return;
  ResetPage(page, *saved);
  WriteSourceFile(page);
}

void LwCfile(int argc, char** args, int* lens) {
  if (argc < 1) return;
  ZepPage* page = FindPageByGid(Gid(argc, args));
  if (page == nullptr) return;
  page->fragmentRequest = 0;
  const auto cache = CacheFolder();
  for (int k = 0; k < argc - 1; k += 2) {
    if (lens[k + 1] >= kMaxCacheName) continue;
    WriteCache(cache, args[k + 1], std::string_view(args[k], lens[k]));
  }
}

void LwXcfile(int argc, char** args, int* lens) {
  if (argc < 3) return;
  ZepPage* page = FindPageByGid(Gid(argc, args));
  if (page == nullptr || DeferWhileWalked(page, "LW_xcfile", argc, args, lens)) return;
  page->fragmentRequest = 0;
  auto path = CachePath(args[0]);
  if (!path) return;
  // Other pages marked before parse as they would have before this file arrived; this page's
  // own rebuild follows the file.
  RunPageUpdates(page);
  if (!MakeFoldersForPage(path->Holder()) ||
      !WriteRefetchableForPage(*path, std::string_view(args[2], lens[2])))
    return;
  if (!platform::files::SetFileTimes(*path, std::strtoll(args[1], nullptr, 10)).ok()) {
    messaging::WriteLog("delivered file keeps its own time: %s\n", args[0]);
  }
  if (page->source != nullptr) MarkRebuild(page, RebuildBy::Delivery);
}

void LwCompose(int argc, char** args, int*) {
  if (argc < 3) return;
  auto target = CachePath(args[0]);
  if (!target) return;
  // Joining the target into itself would lose it once the sources are deleted; a source
  // named twice is joined once, as it is gone once it has been joined. Files are told apart by
  // their identity on disk, kept in a set, so a list of sources costs its length.
  std::unordered_set<platform::files::FileIdentity, platform::files::FileIdentityHash> seen;
  if (auto identity = platform::files::IdentityOf(*target)) seen.insert(*identity);
  std::string joined;
  std::vector<platform::paths::InsidePath> joined_sources;
  const auto cache = CacheFolder();
  for (int i = 1; i < argc - 1; ++i) {
    auto source = CachePath(cache, args[i]);
    if (!source) continue;
    // Told by the file opened for reading, before anything is read.
    auto bytes =
        ReadForPage(source, kMaxPageFileBytes, [&](const platform::files::FileIdentity& identity) {
          return seen.insert(identity).second;
        });
    if (!bytes) continue;
    joined += *bytes;
    joined_sources.push_back(*source);
  }
  if (!WriteForPage(*target, joined)) return;
  for (const auto& source : joined_sources) RemoveForPage(source);
}

void LwKey(int argc, char** args, int*) {
  if (argc < 2) return;
  ZepPage* page = FindPageByGid(args[1]);
  if (page == nullptr) return;
  std::snprintf(page->browser->AccessKey, sizeof page->browser->AccessKey, "%s", args[0]);
}

void LwGvar(int argc, char** args, int*) {
  if (argc < 2) return;
  Browser* browser = FindBrowserByGid(Gid(argc, args));
  if (browser == nullptr) return;
  ZepPage* page = browser->CurrentPage();
  if (page == nullptr) return;
  for (int i = 0; i < argc / 2; ++i) {
    const char* name = args[2 * i];
    char* value = page->FindVariable(name);
    if (value == nullptr) {
      // Only what answers made counts: the variables of the page's own elements are the page's.
      const bool keeps_cookie = IsPersistentName(name);
      if (page->answerVariableCount >= kMaxAnswerVariables ||
          (keeps_cookie && page->answerPersistentCount >= kMaxAnswerPersistentVariables)) {
        messaging::WriteLog("LW_gvar: no new variable %s, answers made as many as they may\n",
                            name);
        continue;
      }
      value = page->GetOrAddVariable(name, kSetVarCapacity);
      ++page->answerVariableCount;
      page->answerPersistentCount += keeps_cookie ? 1 : 0;
    }
    int limit = VariableCapacity(page, name) - 1;
    if (limit > kVariableValueLimit) limit = kVariableValueLimit;
    std::snprintf(value, static_cast<std::size_t>(limit) + 1, "%s", args[2 * i + 1]);
    NoteVariableWritten(page, value);
    // The upload account goes straight to its sealed cookie; the page keeps it only as it may
    // show it, without the password.
    if (std::strcmp(name, kProtectedCookieName) == 0) page->SyncCookie(name);
  }
}

void DeleteBackSources() {
  const auto folder = PathInside("", kCacheFolder);
  if (!folder) return;
  auto names = platform::files::ListDirectory(*folder);
  if (!names) return;
  for (const std::string& name : names.value()) {
    if (!IsBackSourceName(name)) continue;
    if (auto path = platform::paths::ResolveInside(*folder, name)) RemoveForPage(*path);
  }
}

}  // namespace sxpbrowser
