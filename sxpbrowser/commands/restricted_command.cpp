/*
 * Marks the span of a RunCommand call, so code running inside it can ask.
 */
#include "sxpbrowser/commands/restricted_command.h"

#include "sxpbrowser/pages/neighbours.h"

namespace sxpbrowser {
namespace {

// A count, so a nested run's end leaves the outer one restricted.
int g_restricted_depth = 0;

}  // namespace

void RunRestrictedCommand(Browser* browser, const char* command) {
  ++g_restricted_depth;
  RunCommand(browser, command);
  --g_restricted_depth;
}

bool InRestrictedCommand() {
  return g_restricted_depth > 0;
}

}  // namespace sxpbrowser
