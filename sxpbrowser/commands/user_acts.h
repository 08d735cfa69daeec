// What the user did, told apart from what a page or an answer did. A page writes its links'
// commands and an answer can carry any LW command, so the commands themselves prove nothing;
// what does is how they came: only the LW commands of the list that a click of the user routed
// (a page widget's or a map object's command, run at the end of the frame) are the user's acts.
// What those commands set off in turn (a parse, a rebuild, a timer, further requests) and every
// answer are not. A choice only the user may make (a file picked in a file browser) asks
// IsUserAct.
//
// Host thread only.
#pragma once

#include "sxpbrowser/browser.h"

namespace sxpbrowser {

// Runs and empties the library's pending click (browser.h): RunCommand of its command, which is
// the user's act when the user made the click (StoreUserClick).
void RunPendingClick();

// Held by the LW pass over one command list while its commands run (lw_commands.cpp): the list
// is the user's act when it is the one the user's click routed, never when it is an answer.
// Lists routed inside start scopes of their own; the outer one is back when they end.
class CommandListScope {
 public:
  explicit CommandListScope(bool answer);
  ~CommandListScope();
  CommandListScope(const CommandListScope&) = delete;
  CommandListScope& operator=(const CommandListScope&) = delete;

 private:
  bool outer_;  // whether the enclosing list was the user's act
};

// True while an LW command of the list the user's click routed runs.
bool IsUserAct();

}  // namespace sxpbrowser
