#include "strtable/string_pool.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace strtable {
namespace {

// Zero-initialised before any constructor runs, so unit 0 reads as empty even for tables that
// are built before main.
char16_t g_first[kPoolUnits];

struct Block {
  char16_t* units;
  size_t size;
  std::unique_ptr<char16_t[]> owned;  // null for the first block
};

// The blocks in order of use; `g_block` is the one being filled, `g_fill` its first free unit.
std::vector<Block>& Blocks() {
  static std::vector<Block> blocks = [] {
    std::vector<Block> list;
    list.push_back({g_first, kPoolUnits, nullptr});
    return list;
  }();
  return blocks;
}

size_t g_block = 0;
size_t g_fill = 1;
long g_used = 1;  // units taken since the last reset, over every block

// Makes the block after the current one hold at least `units`: the next one kept from an
// earlier load when it is large enough, else a new one put in its place.
void NextBlock(size_t units) {
  std::vector<Block>& blocks = Blocks();
  ++g_block;
  g_fill = 0;
  if (g_block < blocks.size() && blocks[g_block].size >= units) return;
  const size_t size = std::max<size_t>(kPoolUnits, units);
  auto owned = std::make_unique<char16_t[]>(size);
  char16_t* raw = owned.get();
  // A smaller block left from an earlier load moves behind: its old texts stay readable.
  blocks.insert(blocks.begin() + static_cast<std::ptrdiff_t>(g_block),
                Block{raw, size, std::move(owned)});
}

}  // namespace

const char16_t* PoolEmpty() {
  return &g_first[0];
}

const char16_t* PoolTryStore(std::u16string_view text) {
  const size_t units = text.size() + 1;
  if (units > static_cast<size_t>(kMaxPoolUnits - g_used)) return nullptr;
  if (units > Blocks()[g_block].size - g_fill) NextBlock(units);
  char16_t* stored = Blocks()[g_block].units + g_fill;
  std::copy(text.begin(), text.end(), stored);
  stored[text.size()] = u'\0';
  g_fill += units;
  g_used += static_cast<long>(units);
  return stored;
}

long PoolFill() {
  return g_used;
}

bool PoolContains(const char16_t* text) {
  return std::any_of(Blocks().begin(), Blocks().end(), [&](const Block& block) {
    return text >= block.units && text < block.units + block.size;
  });
}

void PoolReset() {
  g_block = 0;
  g_fill = 1;
  g_used = 1;
}

}  // namespace strtable
