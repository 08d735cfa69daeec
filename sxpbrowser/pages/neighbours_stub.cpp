// Stand-ins for the click commands, picture loading and cookie loading until their
// owners land them. Weak, so a real definition replaces them without a clash.
#include <string>

#include "sxpbrowser/pages/engine_seam.h"
#include "sxpbrowser/pages/neighbour_recorder.h"
#include "sxpbrowser/pages/neighbours.h"
#include "sxpbrowser/pages/zep_page.h"

namespace sxpbrowser {

NeighbourCalls& RecordedNeighbourCalls() {
  static NeighbourCalls calls;
  return calls;
}

__attribute__((weak)) bool RunCommand(Browser*, const char* command) {
  RecordedNeighbourCalls().commands.emplace_back(command);
  return true;
}

__attribute__((weak)) int Browser::LoadPicture(const char* reference) {
  return engine::PreLoadPicture(reference);
}

__attribute__((weak)) void ZepPage::LoadCookies() {
  ++RecordedNeighbourCalls().cookieLoads;
}

}  // namespace sxpbrowser
