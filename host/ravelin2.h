// Services of the ravelin2 host that qd_server imports: the host heap, and the host's R-file
// functions (paths relative to the host's current folder). qd_server takes every block from the
// heap, but opens the files that requests name itself: the R-file functions take a name as text
// and would parse it again after qd_server checked it.
#pragma once

#include "host/heap.h"
#include "host/r_files.h"
