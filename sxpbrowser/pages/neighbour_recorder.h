// What the recording click command of the page and frame-loop tests
// (pages/tests/recorded_run_command.cpp) saw.
#pragma once

#include <string>
#include <vector>

namespace sxpbrowser {

struct NeighbourCalls {
  std::vector<std::string> commands;  // RunCommand texts
};

NeighbourCalls& RecordedNeighbourCalls();

}  // namespace sxpbrowser
