// The ravelin2 host's counters; its heap and R-files are the shared stand-in ones.
#include "outside/host_heap/host_heap.h"
#include "outside/host_rfiles/host_rfiles.h"
#include "outside/ravelin2_host/ravelin2_host.h"

namespace ravelin2_host {

long LiveBlocks() {
  return host_heap::LiveBlocks();
}
long OpenFiles() {
  return host_rfiles::OpenFiles();
}

}  // namespace ravelin2_host
