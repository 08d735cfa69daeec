/*
 * Keeps one map from identifier to the place of a value, and a read follows the stored pointer at
 * that moment.
 */
#include "sxpbrowser/elements/value_cells.h"

#include <map>

namespace sxpbrowser {
namespace {

std::map<std::uint32_t, const std::int32_t*>& Cells() {
  static std::map<std::uint32_t, const std::int32_t*> cells;
  return cells;
}

}  // namespace

void RegisterValueCell(std::uint32_t address, const std::int32_t* cell) {
  // A null cell removes the entry, so no stored pointer is null when ReadValueCell follows it.
  if (cell == nullptr) {
    UnregisterValueCell(address);
    return;
  }
  Cells()[address] = cell;
}

void UnregisterValueCell(std::uint32_t address) {
  Cells().erase(address);
}

bool ReadValueCell(std::uint32_t address, std::int32_t* value) {
  auto found = Cells().find(address);
  if (found == Cells().end()) return false;
  *value = *found->second;
  return true;
}

}  // namespace sxpbrowser
