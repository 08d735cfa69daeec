// What the stand-ins for the neighbouring parts (neighbours.h, Browser::LoadPicture,
// ZepPage::LoadCookies) saw, for tests; used until the real functions land.
#pragma once

#include <string>
#include <vector>

namespace sxpbrowser {

struct NeighbourCalls {
  std::vector<std::string> commands;  // RunCommand texts
  int cookieLoads = 0;                // ZepPage::LoadCookies calls
};

NeighbourCalls& RecordedNeighbourCalls();

}  // namespace sxpbrowser
