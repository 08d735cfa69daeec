// Stand-in for the click commands until their owner lands them. Weak, so the real definition
// replaces it without a clash.
#include <string>

#include "sxpbrowser/pages/neighbour_recorder.h"
#include "sxpbrowser/pages/neighbours.h"

namespace sxpbrowser {

NeighbourCalls& RecordedNeighbourCalls() {
  static NeighbourCalls calls;
  return calls;
}

__attribute__((weak)) bool RunCommand(Browser*, const char* command) {
  RecordedNeighbourCalls().commands.emplace_back(command);
  return true;
}

}  // namespace sxpbrowser
