/*
 * Looks up LW command names in one table and runs their handlers over two kinds of command list.
 * The outgoing pass blanks each LW name, runs its handler if the table allows it on that path, and
 * then stamps the commands that still have a name. The answer pass only runs handlers, which find
 * their page through the id the answer carries. Both passes collect page rebuilds in a batch, and
 * both are reached through the hooks installed on the request router.
 */
#include "sxpbrowser/commands/lw_commands.h"

#include <cstdio>
#include <cstring>

#include "host/heap.h"
#include "platform/paths.h"
#include "sxpbrowser/commands/control_commands.h"
#include "sxpbrowser/commands/page_content.h"
#include "sxpbrowser/commands/page_updates.h"
#include "sxpbrowser/commands/restricted_command.h"
#include "sxpbrowser/commands/secrets.h"
#include "sxpbrowser/commands/user_acts.h"
#include "sxpbrowser/library.h"
#include "sxpbrowser/map/map_commands.h"
#include "sxpbrowser/pages/zep_page.h"
#include "sxpbrowser/transfers/downloads.h"
#include "sxpbrowser/transfers/ftp_upload.h"
#include "sxpbrowser/transfers/record_upload.h"
#include "sxpbrowser/transfers/update_package.h"

namespace sxpbrowser {

// One counter serves all browsers, so two browsers making pages in turn get numbers 1 and 2, not 1
// each.
int NextPageNumber = 1;

namespace {

// The two flags are independent: LW_new may only go out, LW_dfp, LW_dff and LW_uprec may only come
// in answers, and the remaining entries allow both.
struct LwEntry {
  const char* name;
  LwHandler handler;  // null: LW_new, which the outgoing pass handles itself
  bool outgoing;
  bool answer;
};

// Every LW name the browser knows, with the paths it may arrive on.
constexpr LwEntry kLwTable[] = {
    {"LW_new", nullptr, true, false},  // handled by the outgoing pass itself
    {"LW_show", LwShow, true, true},
    {"LW_file", LwFile, true, true},
    {"LW_pfile", LwPfile, true, true},
    {"LW_cfile", LwCfile, true, true},
    {"LW_xcfile", LwXcfile, true, true},
    {"LW_compose", LwCompose, true, true},
    {"LW_key", LwKey, true, true},
    {"LW_gvar", LwGvar, true, true},
    {"LW_time", LwTime, true, true},
    {"LW_lockall", LwLockall, true, true},
    {"LW_lock", LwLock, true, true},
    {"LW_lockbox", LwLockbox, true, true},
    {"LW_vis", LwVis, true, true},
    {"LW_visbox", LwVisbox, true, true},
    {"LW_enb", LwEnb, true, true},
    {"LW_enbbox", LwEnbbox, true, true},
    {"LW_move", LwMove, true, true},
    {"LW_mapdata", LwMapdata, true, true},
    {"LW_mupdate", LwMupdate, true, true},
    {"LW_mpt", LwMpt, true, true},
    {"LW_mpclear", LwMpclear, true, true},
    {"LW_tbl", LwTbl, true, true},
    {"LW_dtbl", LwDtbl, true, true},
    {"LW_bonus", LwBonus, true, true},
    {"LW_message", LwMessage, true, true},
    {"LW_abort", LwAbort, true, true},
    {"LW_proc", LwProc, true, true},
    {"LW_mem", LwMem, true, true},
    {"LW_showrec", LwShowrec, true, true},
    {"LW_upload", LwUpload, true, true},
    {"LW_decompress", LwDecompress, true, true},
    {"LW_compress", LwCompress, true, true},
    {"LW_dfp", LwDfp, false, true},
    {"LW_dff", LwDff, false, true},
    {"LW_uprec", LwUprec, false, true},
};

// Compares whole names with case, so "LW_lock" does not match the "LW_lockall" entry.
const LwEntry* FindEntry(const char* name) {
  for (const LwEntry& entry : kLwTable) {
    if (std::strcmp(entry.name, name) == 0) return &entry;
  }
  return nullptr;
}

// Wider than the table: an unknown name such as "LW_foo" also counts, so it is blanked and not
// sent.
bool IsLwName(const char* name) {
  return std::strncmp(name, "LW_", 3) == 0;
}

// The request text a page made by LW_new keeps: the list's text form in a host-heap block.
char* RequestText(const messaging::CommandList& list) {
  // The first call writes nothing and only yields the size; the second fills a block with one more
  // byte for the NUL. An empty or failed measure gives an empty string.
  int size = list.WriteText(nullptr, 0);
  if (size < 0) size = 0;
  auto* text = static_cast<char*>(_ExMalloc(size + 1));
  text[0] = '\0';
  if (size > 0) list.WriteText(text, size + 1);
  return text;
}

void MakeFirstPage(Browser& browser, const char* requestText, char* gid) {
  // The browser number comes first because lookup reads the browser from the first character:
  // browser 2 with counter 13 gives "213".
  std::snprintf(gid, 16, "%d%d", browser.number, NextPageNumber);
  ++NextPageNumber;
  browser.CreatePage(requestText, gid);
  browser.current = browser.pageCount - 1;
}

void AppendText(messaging::CommandList& list, int index, const char* text, bool withNul) {
  // The length counts the NUL only on request: "213" is added with length 3 without it and 4 with
  // it.
  int length = static_cast<int>(std::strlen(text));
  list.AddArgumentTo(index, text, withNul ? length + 1 : length);
}

}  // namespace

LwHandler FindLwHandler(const char* name, bool inAnswer) {
  const LwEntry* entry = FindEntry(name);
  // LW_new yields null on either path: answers may not carry it, and its outgoing entry has no
  // handler.
  if (entry == nullptr || !(inAnswer ? entry->answer : entry->outgoing)) return nullptr;
  return entry->handler;
}

const char* Gid(int argc, char** args) {
  return args[argc - 1];
}

Browser* FindBrowserByGid(const char* gid) {
  // An empty id is refused here too, since its first character is the NUL, which lies below '0'.
  if (gid == nullptr || gid[0] < '0' || gid[0] > '7') return nullptr;
  return BrowserByNumber(gid[0] - '0');
}

ZepPage* FindPageByGid(const char* gid) {
  Browser* browser = FindBrowserByGid(gid);
  if (browser == nullptr) return nullptr;
  for (int i = 0; i < browser->pageCount; ++i) {
    // The whole id must match, as "21" and "213" share both browser and prefix.
    if (std::strcmp(browser->pages[i]->gid, gid) == 0) return browser->pages[i];
  }
  return nullptr;
}

bool IsRelativeCacheName(const char* name) {
  // Null is tested first because strchr cannot take it.
  return name != nullptr && std::strchr(name, ':') == nullptr &&
         platform::paths::IsContainedName(name);
}

void ProcessOutgoingCommands(Browser& browser, messaging::CommandList& list, bool newPage) {
  const CommandListScope scope(false);
  char* request_text = RequestText(list);
  char gid[16] = "";
  // The id is copied before any handler runs, so the stamp below names the page that was current
  // at the start, or the one LW_new makes. With neither, it stays empty.
  if (ZepPage* page = browser.CurrentPage()) std::snprintf(gid, sizeof gid, "%s", page->gid);

  // A page writes these commands: none may carry a secret, neither out to a server nor into the
  // browser's own LW commands (the access key goes only as the stamp added below).
  RefuseSecretCommands(list);
  PageUpdateBatch batch;  // ends before the hook returns, so before the list is sent
  for (int i = 0; i < list.count; ++i) {
    if (!IsLwName(list.commands[i].name)) continue;
    const LwEntry* entry = FindEntry(list.commands[i].name);
    // Blanked before any check, so a command that is unknown, not allowed or skipped is still kept
    // from the stamping loop.
    list.commands[i].name[0] = '\0';
    if (entry == nullptr || !entry->outgoing) continue;
    // Inside a restricted command only names that answers may also carry run, which by the table
    // shuts out LW_new.
    if (InRestrictedCommand() && !entry->answer) continue;
    if (std::strcmp(entry->name, "LW_new") == 0) {
      // Only a browser without pages gets one; otherwise LW_new is consumed with no effect. The
      // new id replaces the empty one in gid, so the commands that remain are stamped with it.
      if (newPage && browser.pageCount == 0) MakeFirstPage(browser, request_text, gid);
      continue;
    }
    ZepPage* current = browser.CurrentPage();
    bool needs_page = entry->handler == LwShow || entry->handler == LwFile;
    if (needs_page && current == nullptr) continue;
    // Handlers take their page id from the last argument, which the page's command does not carry
    // itself. Without a page the id is empty and finds nothing.
    AppendText(list, i, current != nullptr ? current->gid : "", false);
    if (entry->handler == nullptr) continue;
    // Read after the append, so argc and the arrays include the page id.
    messaging::Command& command = list.commands[i];
    RunInBatch(entry->handler, command.argc, command.args, command.arglens);
  }

  for (int i = 0; i < list.count; ++i) {
    if (list.commands[i].name[0] == '\0') continue;
    AppendText(list, i, gid, true);
    AppendText(list, i, browser.AccessKey, true);
  }
  _ExFree(request_text);
}

void ProcessAnswerCommands(messaging::CommandList& answer) {
  const CommandListScope scope(true);
  // Declared after the scope, so it ends first and its rebuilds run while the scope is still in
  // force.
  PageUpdateBatch batch;
  for (int i = 0; i < answer.count; ++i) {
    LwHandler handler = FindLwHandler(answer.commands[i].name, true);
    if (handler == nullptr) continue;
    messaging::Command& command = answer.commands[i];
    RunInBatch(handler, command.argc, command.args, command.arglens);
  }
}

void InstallCommandHooks(messaging::RequestRouter& router) {
  messaging::GlobalLog().SetSecretSource(KnownSecrets);
  router.SetOutgoingHook([](Browser* browser, messaging::CommandList& list, bool newPage) {
    if (browser != nullptr) {
      ProcessOutgoingCommands(*browser, list, newPage);
      return;
    }
    // Without a browser nothing can run, but LW commands still never leave the library, nor
    // does a secret.
    for (int i = 0; i < list.count; ++i) {
      if (IsLwName(list.commands[i].name)) list.commands[i].name[0] = '\0';
    }
    RefuseSecretCommands(list);
  });
  router.SetAnswerHook([](messaging::CommandList& answer, const messaging::PendingRequest&) {
    ProcessAnswerCommands(answer);
  });
}

}  // namespace sxpbrowser
