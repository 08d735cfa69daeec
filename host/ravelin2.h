// Services of the ravelin2 host that qd_server imports: the host heap and the R-file functions
// (qd_server only reads). Paths are relative to the host's current folder.
#pragma once

#include "host/heap.h"
#include "host/r_files.h"
