// CallbackRegistry: the browser functions that page commands may call with LW_proc by a decimal
// identifier, and ByteCellTable: the byte cells that LW_mem may write by a hexadecimal
// identifier. Page text and answers reach only what code of the library registered here, and
// only by its exact identifier.
//
// Entries live as long as the library is loaded. The browser registers no byte cell of its own.
// Host thread only.
#pragma once

#include <cstdint>

namespace sxpbrowser {

// A browser callback: the command's arguments behind the identifier, and their count.
using BrowserCallback = void (*)(char** arguments, int argumentCount);

// Adds `function` and returns its identifier (from 1, counting up); a function registered
// again keeps its first identifier.
std::uint32_t RegisterCallback(BrowserCallback function);
// The callback with this identifier, or null.
BrowserCallback FindCallback(std::uint32_t identifier);

// Adds a byte cell under `identifier` (not 0); an identifier registered again names the new
// cell. The cell must outlive the library.
void RegisterByteCell(std::uint32_t identifier, std::uint8_t* cell);
// The cell with this identifier, or null.
std::uint8_t* FindByteCell(std::uint32_t identifier);

}  // namespace sxpbrowser
