// For the element tests: round-trip times come from a table the test fills, instead of the
// network.
#include "sxpbrowser/elements/tests/element_fixture.h"
#include "sxpbrowser/pinger.h"

namespace sxpbrowser {

namespace testing {
std::vector<std::pair<unsigned, int>>& PingTimes() {
  static std::vector<std::pair<unsigned, int>> times;
  return times;
}
}  // namespace testing

int PingHost(unsigned int address) {
  for (const auto& [known, time] : testing::PingTimes()) {
    if (known == address) return time;
  }
  return 0;
}

}  // namespace sxpbrowser
