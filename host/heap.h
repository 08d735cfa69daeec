// The host heap: every block that a hosted library (sxpbrowser in engine, qd_server in
// ravelin2) hands across its boundary comes from the host's allocator. Both hosts export the
// same three functions; the library is linked against whichever host loads it.
//
// The host heap never fails: an allocation it cannot satisfy ends the process.
#pragma once

void* _ExMalloc(int size);
void* _ExRealloc(void* block, int size);  // a null block allocates
void _ExFree(void* block);                // a null block is ignored
