// The R-file functions as every stand-in host provides them (host/r_files.h), over stdio, with
// a counter of open files so tests can see that a library closed what it opened.
//
// Paths are Windows-form and relative to the current folder ("Internet\Cash\x.zep"); existing
// components are found whatever their case, as on the original. Files belong to the caller's
// thread; the counter is thread-safe.
#pragma once

#include "host/r_files.h"

namespace host_rfiles {

// R-files opened and not yet closed.
long OpenFiles();

}  // namespace host_rfiles
