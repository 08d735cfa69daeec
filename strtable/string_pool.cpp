#include "strtable/string_pool.h"

#include <algorithm>

namespace strtable {
namespace {

// Zero-initialised before any constructor runs, so unit 0 reads as empty even for tables that
// are built before main.
char16_t g_pool[kPoolUnits];
int g_fill = 1;

}  // namespace

const char16_t* PoolEmpty() {
  return &g_pool[0];
}

const char16_t* PoolTryStore(std::u16string_view text) {
  if (text.size() + 1 > static_cast<size_t>(kPoolUnits - g_fill)) return nullptr;
  char16_t* stored = &g_pool[g_fill];
  std::copy(text.begin(), text.end(), stored);
  stored[text.size()] = u'\0';
  g_fill += static_cast<int>(text.size()) + 1;
  return stored;
}

int PoolFill() {
  return g_fill;
}

void PoolReset() {
  g_fill = 1;
}

}  // namespace strtable
