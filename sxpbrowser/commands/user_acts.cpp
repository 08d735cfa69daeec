#include "sxpbrowser/commands/user_acts.h"

#include <utility>

#include "host/heap.h"
#include "sxpbrowser/commands/run_command.h"

namespace sxpbrowser {
namespace {

bool g_routing_user_click = false;  // the user's click is being routed; its list not begun yet
bool g_user_act = false;            // the commands running now are the user's click's

}  // namespace

void RunPendingClick() {
  if (g_PendingClick.text == nullptr) return;
  const PendingClick click = std::exchange(g_PendingClick, PendingClick{});
  g_routing_user_click = click.byUser;
  RunCommand(click.browser, click.text);
  g_routing_user_click = false;  // also when nothing was routed
  _ExFree(click.text);
}

CommandListScope::CommandListScope(bool answer) : outer_(g_user_act) {
  // Only the first list routed after the click is the click's own.
  const bool click = std::exchange(g_routing_user_click, false);
  g_user_act = click && !answer;
}

CommandListScope::~CommandListScope() {
  g_user_act = outer_;
}

bool IsUserAct() {
  return g_user_act;
}

}  // namespace sxpbrowser
