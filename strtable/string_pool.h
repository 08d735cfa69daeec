// The string pool: the UTF-16 units that hold every key and value text of the string table, each
// NUL-terminated, one after another.
//
// The pool starts as one block of 0x4000 units and grows by further blocks as a file needs
// them, so a translation with longer texts keeps every key. Texts are only appended and never
// move; nothing is freed until `PoolReset`, after which new texts overwrite the old ones in the
// same blocks (a block, once made, lives until the program ends, so an old pointer never
// dangles). Only a text that would take the pool past kMaxPoolUnits is not stored: whoever asked
// for it gets the pool's empty string (unit 0) and nothing else changes.
//
// Not thread-safe: texts are stored only while the table loads, when no other thread uses it.
#pragma once

#include <string_view>

namespace strtable {

inline constexpr int kPoolUnits = 0x4000;  // the first block, and the least each later one takes
// A bound on what one file can make the pool hold (64 MB), far past any real translation.
inline constexpr long kMaxPoolUnits = 1L << 25;

// The shared empty string, unit 0 of the pool.
const char16_t* PoolEmpty();

// A copy of `text` in the pool, or nullptr when it would take the pool past kMaxPoolUnits.
const char16_t* PoolTryStore(std::u16string_view text);

// A copy of `text` in the pool, or the empty string when it does not fit.
inline const char16_t* PoolStore(std::u16string_view text) {
  const char16_t* stored = PoolTryStore(text);
  return stored ? stored : PoolEmpty();
}

// Units taken since the last reset, unit 0 included (1 after a reset).
long PoolFill();

// True when `text` points into one of the pool's blocks.
bool PoolContains(const char16_t* text);

// Makes the whole pool free again (fill 1); texts stored before are overwritten by later ones.
void PoolReset();

}  // namespace strtable
