// What the stand-in for the click commands (neighbours.h) saw, for tests; used until the real
// function lands.
#pragma once

#include <string>
#include <vector>

namespace sxpbrowser {

struct NeighbourCalls {
  std::vector<std::string> commands;  // RunCommand texts
};

NeighbourCalls& RecordedNeighbourCalls();

}  // namespace sxpbrowser
