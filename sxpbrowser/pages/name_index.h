// Name lookups for the page's growing tables (its boxes and variables, a box's placed
// elements). Each table is one host-heap block: `capacity` records, then twice as many slots
// holding record positions by the hash of their names. A lookup costs the same in a table of
// ten records as in one of ten thousand; the block doubles when full and its slots are rebuilt,
// so appending stays amortised constant.
//
// The records stay in appending order and are still read by position; the index only changes
// how a name is found, never which record it finds. A block sized elsewhere (a capacity that is
// not a power of two from 8 up) has no slots: nothing is found in it, and Reserve indexes it
// anew at the next append. Host thread only, like the tables.
#pragma once

#include <climits>

namespace sxpbrowser::name_index {

struct Layout {
  int recordSize;
  int nameLength;  // characters that take part in comparing names
  bool lastWins;   // a later record of the same name hides an earlier one
  const char* (*nameOf)(const void* records, int position);
};

inline constexpr int kWholeName = INT_MAX;

// Makes room for one more record behind `count`: when the block is full it doubles
// `*capacity` and indexes the `count` records again.
void Reserve(void** block, int count, int* capacity, const Layout& layout);

// Indexes the record at `position`, whose name is already written.
void Insert(void* block, int capacity, int position, const Layout& layout);

// The position of the record named `name` (the first or, with `lastWins`, the last of that
// name), or -1.
int Find(const void* block, int capacity, const char* name, const Layout& layout);

}  // namespace sxpbrowser::name_index
