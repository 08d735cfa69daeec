// Linear probing with backward-shift removal: no tombstones, so a form that makes and removes
// controls for a long time keeps probe runs as short as a fresh one.
#include "platform/forms/name_index.h"

#include <algorithm>
#include <utility>

namespace platform::forms {
namespace {

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

std::uint32_t Hash(std::string_view name) {
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (char c : name) hash = (hash ^ static_cast<unsigned char>(Lower(c))) * 1099511628211ull;
  return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Lower(x) == Lower(y); });
}

}  // namespace

std::size_t NameIndex::Home(std::uint32_t hash) const {
  return (hash * 2654435769u) >> (32 - bits_);  // Fibonacci hashing spreads the high bits
}

std::size_t NameIndex::FindSlot(std::string_view name, std::uint32_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = Home(hash);; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.entry == kEmpty) return i;
    if (slot.hash == hash && SameName(entries_[slot.entry - 1].name, name)) return i;
  }
}

const NameIndex::Named* NameIndex::Find(std::string_view name) const {
  if (slots_.empty()) return nullptr;
  const Slot& slot = slots_[FindSlot(name, Hash(name))];
  return slot.entry == kEmpty ? nullptr : &entries_[slot.entry - 1];
}

NameIndex::Named* NameIndex::Find(std::string_view name) {
  return const_cast<Named*>(std::as_const(*this).Find(name));
}

NameIndex::Named& NameIndex::Obtain(std::string_view name) {
  if (2 * (used_ + 1) > slots_.size()) Grow();
  const std::uint32_t hash = Hash(name);
  Slot& slot = slots_[FindSlot(name, hash)];
  if (slot.entry != kEmpty) return entries_[slot.entry - 1];
  std::uint32_t entry;
  if (free_entries_.empty()) {
    entries_.emplace_back();
    entry = static_cast<std::uint32_t>(entries_.size());
  } else {
    entry = free_entries_.back();
    free_entries_.pop_back();
  }
  slot = {hash, entry};
  ++used_;
  Named& named = entries_[entry - 1];
  named.name = name;
  return named;
}

void NameIndex::Erase(std::string_view name) {
  if (slots_.empty()) return;
  std::size_t hole = FindSlot(name, Hash(name));
  if (slots_[hole].entry == kEmpty) return;
  Named& named = entries_[slots_[hole].entry - 1];
  named = Named{};
  free_entries_.push_back(slots_[hole].entry);
  --used_;
  // Later slots of the run move back into the hole unless that would put them before their
  // home, so every name stays reachable from its home without gaps.
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t next = (hole + 1) & mask; slots_[next].entry != kEmpty;
       next = (next + 1) & mask) {
    const std::size_t home = Home(slots_[next].hash);
    if (((next - home) & mask) >= ((next - hole) & mask)) {
      slots_[hole] = slots_[next];
      hole = next;
    }
  }
  slots_[hole] = Slot{};
}

void NameIndex::Grow() {
  std::vector<Slot> old = std::move(slots_);
  bits_ = std::max(bits_ + 1, 4);
  slots_.assign(std::size_t{1} << bits_, Slot{});
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.entry == kEmpty) continue;
    std::size_t i = Home(slot.hash);
    while (slots_[i].entry != kEmpty) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

}  // namespace platform::forms
