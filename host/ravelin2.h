// Services of the ravelin2 host that qd_server imports: the host heap and the reading half of
// the R-file functions. Paths are relative to the host's current folder.
#pragma once

#include "host/heap.h"
