// ValueCellTable: the library's table of 32-bit signed values that #label and #clabel elements
// may show, each under an identifier (the address a label names in hexadecimal). A label reads
// its cells afresh every frame, so an entry names the value's place, not a copy of it.
//
// The table starts empty and the browser registers no value of its own; whoever owns a value
// registers it and unregisters it before the value goes. An identifier is only ever a key into
// this table, never a memory address. Host thread only.
#pragma once

#include <cstdint>

namespace sxpbrowser {

// Registers (or moves) the cell shown under `address`.
void RegisterValueCell(std::uint32_t address, const std::int32_t* cell);
void UnregisterValueCell(std::uint32_t address);
// The value under `address`; false when there is no entry.
bool ReadValueCell(std::uint32_t address, std::int32_t* value);

}  // namespace sxpbrowser
