// For the page and frame-loop tests: click commands are recorded instead of run, so a test sees
// exactly the texts the page code hands over.
#include <string>

#include "sxpbrowser/pages/neighbour_recorder.h"
#include "sxpbrowser/pages/neighbours.h"

namespace sxpbrowser {

NeighbourCalls& RecordedNeighbourCalls() {
  static NeighbourCalls calls;
  return calls;
}

bool RunCommand(Browser*, const char* command) {
  RecordedNeighbourCalls().commands.emplace_back(command);
  return true;
}

}  // namespace sxpbrowser
