// Round-trip times to game servers, for the pages that show them. Asking never waits: a host
// that has not answered yet gives 0.
//
// Host thread only.
#pragma once

namespace sxpbrowser {

// The smoothed round-trip time in milliseconds to an IPv4 address (as held in a socket
// address), or 0 while none is known.
int PingHost(unsigned int address);

}  // namespace sxpbrowser
