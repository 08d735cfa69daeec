// #ping: a text that shows the round-trip time to a game server's IPv4 address, refreshed every
// frame once the pinger knows it.
//
// Host thread only.
#pragma once

#include "sxpbrowser/elements/element_registry.h"

namespace sxpbrowser {

bool CreatePing(Browser* browser, PageBox* box, int* x0, int* y0, int* x1, int* y1,
                int commandCount, char** commands, int stringCount, char** strings,
                const char* align);

void PingProcess(Browser* browser, void* data, int size);

}  // namespace sxpbrowser
