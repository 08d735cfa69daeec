#include "sxpbrowser/commands/page_walk.h"

#include <memory>
#include <utility>
#include <vector>

#include "messaging/command_list.h"
#include "messaging/debug_log.h"
#include "sxpbrowser/commands/lw_commands.h"
#include "sxpbrowser/commands/page_updates.h"

namespace sxpbrowser {
namespace {

struct Walked {
  const ZepPage* page;
  int depth;
};

struct Deferred {
  const ZepPage* page;
  std::unique_ptr<messaging::CommandList> command;  // one command with its arguments
};

std::vector<Walked> g_walked;
std::vector<Deferred> g_deferred;

// A held-back command whose run walks the page again may hold back another, and so on; page
// text that replaces itself this way stops here rather than recursing without end.
constexpr int kMaxDeferredNesting = 8;
int g_deferred_nesting = 0;

Walked* FindWalked(const ZepPage* page) {
  for (Walked& walked : g_walked) {
    if (walked.page == page) return &walked;
  }
  return nullptr;
}

void RunDeferred(const ZepPage* page) {
  std::vector<std::unique_ptr<messaging::CommandList>> ready;
  for (auto it = g_deferred.begin(); it != g_deferred.end();) {
    if (it->page == page) {
      ready.push_back(std::move(it->command));
      it = g_deferred.erase(it);
    } else {
      ++it;
    }
  }
  if (ready.empty()) return;
  if (g_deferred_nesting >= kMaxDeferredNesting) {
    messaging::WriteLog("page commands dropped: the page keeps replacing itself\n");
    return;
  }
  ++g_deferred_nesting;
  {
    PageUpdateBatch batch;  // ends, and rebuilds what its commands marked, within this nesting
    for (auto& list : ready) {
      messaging::Command& command = list->commands[0];
      // Held-back commands were admitted on their way in; the id they carry finds the page anew.
      if (LwHandler handler = FindLwHandler(command.name, true)) {
        RunInBatch(handler, command.argc, command.args, command.arglens);
      }
    }
  }
  --g_deferred_nesting;
}

}  // namespace

PageWalk::PageWalk(ZepPage* page) : page_(page) {
  if (Walked* walked = FindWalked(page)) {
    ++walked->depth;
  } else {
    g_walked.push_back({page, 1});
  }
}

PageWalk::~PageWalk() {
  Walked* walked = FindWalked(page_);
  if (walked == nullptr || --walked->depth > 0) return;
  g_walked.erase(g_walked.begin() + (walked - g_walked.data()));
  RunDeferred(page_);
}

bool IsPageWalked(const ZepPage* page) {
  return FindWalked(page) != nullptr;
}

bool DeferWhileWalked(const ZepPage* page, const char* name, int argumentCount, char** arguments,
                      int* argumentLengths) {
  if (!IsPageWalked(page)) return false;
  auto list = std::make_unique<messaging::CommandList>();
  list->AddCommand(name);
  for (int i = 0; i < argumentCount; ++i) list->AddArgument(arguments[i], argumentLengths[i]);
  g_deferred.push_back({page, std::move(list)});
  return true;
}

}  // namespace sxpbrowser
