// Services of the engine host that sxpbrowser imports.
//
// Index:
//   heap ........... _ExMalloc, _ExRealloc, _ExFree (host/heap.h)
//   assertion ...... SmartAssert (host/smart_assert.h)
#pragma once

#include "host/heap.h"
#include "host/smart_assert.h"
