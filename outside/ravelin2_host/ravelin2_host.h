// The ravelin2 host stand-in: the services that qd_server imports from its host (host heap and
// the reading R-file functions, declared in host/ravelin2.h), built as a shared library so that
// qd_server and the programs that load it share one instance, plus counters for tests.
//
// R-files: paths are Windows-form and relative to the current folder ("Internet\Res\a.zep");
// components are found whatever their case. Thread-safe counters; the files themselves belong
// to the caller's thread.
#pragma once

#include "host/ravelin2.h"

#define RAVELIN2_HOST_EXPORT __attribute__((visibility("default")))

namespace ravelin2_host {

// Host-heap blocks handed out and not yet freed.
RAVELIN2_HOST_EXPORT long LiveBlocks();
// R-files opened and not yet closed.
RAVELIN2_HOST_EXPORT long OpenFiles();

}  // namespace ravelin2_host
