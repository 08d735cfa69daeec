// The string pool: one fixed block of 0x4000 UTF-16 units per program that holds every key and
// value text of the string table, each NUL-terminated, one after another.
//
// Texts are only appended; nothing is freed until `PoolReset`, after which new texts overwrite
// the old ones. A text that does not fit is not stored: whoever asked for it gets the pool's
// empty string (unit 0) and the fill stays where it was. The table's texts therefore take no
// heap memory, and the size of a strings.txt that fits is decided by the fill rules alone.
//
// Not thread-safe: texts are stored only while the table loads, when no other thread uses it.
#pragma once

#include <string_view>

namespace strtable {

inline constexpr int kPoolUnits = 0x4000;

// The shared empty string, unit 0 of the pool.
const char16_t* PoolEmpty();

// A copy of `text` in the pool, or nullptr when its `text.size() + 1` units do not fit.
const char16_t* PoolTryStore(std::u16string_view text);

// A copy of `text` in the pool, or the empty string when it does not fit.
inline const char16_t* PoolStore(std::u16string_view text) {
  const char16_t* stored = PoolTryStore(text);
  return stored ? stored : PoolEmpty();
}

// Index of the first free unit: 1 after a reset, at most kPoolUnits.
int PoolFill();

// Makes the whole pool free again (fill 1); texts stored before are overwritten by later ones.
void PoolReset();

}  // namespace strtable
