/*
 * Looks up records by name through an open-addressing hash table stored in the same block, right
 * behind the records. The order for adding is Reserve, then writing the record, then Insert, which
 * reads the name from the block. Reserve may move the block, so pointers into it do not survive
 * the call.
 */
#include "sxpbrowser/pages/name_index.h"

#include <cstdint>
#include <cstring>

#include "host/heap.h"

namespace sxpbrowser::name_index {
namespace {

constexpr int kFirstCapacity = 8;

// Two slots per record keep the probe runs short; a power of two lets a mask pick the slot.
int SlotCount(int capacity) {
  return 2 * capacity;
}

int* Slots(void* block, int capacity, const Layout& layout) {
  // Capacities are multiples of 8, so the slots are aligned for int whatever the record size.
  return reinterpret_cast<int*>(static_cast<char*>(block) + capacity * layout.recordSize);
}

const int* Slots(const void* block, int capacity, const Layout& layout) {
  return Slots(const_cast<void*>(block), capacity, layout);
}

// FNV-1a over the characters that take part in comparing.
std::uint32_t Hash(const char* name, int length) {
  std::uint32_t hash = 2166136261u;
  for (int i = 0; i < length && name[i] != '\0'; ++i) {
    hash = (hash ^ static_cast<unsigned char>(name[i])) * 16777619u;
  }
  return hash;
}

bool SameName(const char* a, const char* b, const Layout& layout) {
  return std::strncmp(a, b, static_cast<std::size_t>(layout.nameLength)) == 0;
}

// Capacities this file gives; a table sized elsewhere has no slots yet.
bool Indexed(int capacity) {
  return capacity >= kFirstCapacity && (capacity & (capacity - 1)) == 0;
}

}  // namespace

void Reserve(void** block, int count, int* capacity, const Layout& layout) {
  if (count < *capacity && Indexed(*capacity)) return;
  int grown = kFirstCapacity;
  while (grown <= *capacity) grown *= 2;
  // Eight records of 20 bytes take 160 bytes, and their 16 four-byte slots another 64.
  const int bytes = grown * layout.recordSize + SlotCount(grown) * static_cast<int>(sizeof(int));
  *block = _ExRealloc(*block, bytes);
  *capacity = grown;
  // Growing moves the slots further back and changes the mask, so old entries are useless and
  // every record is entered again, in order, which keeps the lastWins choice intact.
  std::memset(Slots(*block, grown, layout), 0, SlotCount(grown) * sizeof(int));
  for (int i = 0; i < count; ++i) Insert(*block, grown, i, layout);
}

void Insert(void* block, int capacity, int position, const Layout& layout) {
  int* slots = Slots(block, capacity, layout);
  const unsigned mask = static_cast<unsigned>(SlotCount(capacity)) - 1;
  const char* name = layout.nameOf(block, position);
  for (unsigned slot = Hash(name, layout.nameLength) & mask;; slot = (slot + 1) & mask) {
    if (slots[slot] == 0) {
      // Stored one higher than the position, because 0 marks a free slot: record 0 is kept as 1.
      slots[slot] = position + 1;
      return;
    }
    if (SameName(layout.nameOf(block, slots[slot] - 1), name, layout)) {
      if (layout.lastWins) slots[slot] = position + 1;
      return;
    }
  }
}

int Find(const void* block, int capacity, const char* name, const Layout& layout) {
  if (block == nullptr || !Indexed(capacity)) return -1;
  const int* slots = Slots(block, capacity, layout);
  const unsigned mask = static_cast<unsigned>(SlotCount(capacity)) - 1;
  for (unsigned slot = Hash(name, layout.nameLength) & mask;; slot = (slot + 1) & mask) {
    // Half the slots or more stay free, so the probe always reaches a free one and ends.
    if (slots[slot] == 0) return -1;
    if (SameName(layout.nameOf(block, slots[slot] - 1), name, layout)) return slots[slot] - 1;
  }
}

}  // namespace sxpbrowser::name_index
