// The host heap and assertion report as every stand-in host provides them: malloc that ends the
// process when it fails (the hosted code never checks), with counters so tests can see that a
// library gave back what it took. Thread-safe.
#pragma once

#include <string>
#include <vector>

#include "host/heap.h"
#include "host/smart_assert.h"

namespace host_heap {

// Blocks handed out and not yet freed.
long LiveBlocks();

// Assertion reports received, as "file:line:expression", oldest first.
std::vector<std::string> Assertions();
void ClearAssertions();

}  // namespace host_heap
