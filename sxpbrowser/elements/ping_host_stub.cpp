// Until the pinger lands: no round-trip time is ever known.
#include "sxpbrowser/pinger.h"

namespace sxpbrowser {

int PingHost(unsigned int) {
  return 0;
}

}  // namespace sxpbrowser
