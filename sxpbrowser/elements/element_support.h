// Small helpers shared by the input, choice, button, panel and table elements: numbers read from
// page strings, bounded copies into fixed fields and variable buffers, the skin border package,
// and the framed panel styles of a page.
//
// Host thread only.
#pragma once

#include <cstddef>

#include "sxpbrowser/browser.h"

class CustomBorder;
class DialogsSystem;

namespace sxpbrowser {

struct PanelStyle;
struct ZepPage;

// Value buffer of a variable that an element makes.
inline constexpr int kElementVariableCapacity = 512;

// A page string read as a decimal number: optional blanks and sign, then digits; 0 when it does
// not start with a number. Values beyond 32 bits wrap, as the page's own arithmetic does.
int ReadDecimal(const char* text);
// The same without a sign, for IPv4 addresses written as one number.
unsigned ReadUnsignedDecimal(const char* text);

// Copies `text` into a field of `size` bytes, cut to size - 1 characters and terminated.
void CopyCut(char* field, std::size_t size, const char* text);

// Writes `text` into the variable `name` of the browser's current page when it differs from
// what the variable holds (cut to the variable's buffer), and then routes a non-empty `command`
// as it stands, as a request that may open a page. Nothing happens without the variable.
void PublishToVariable(Browser* browser, const char* name, const char* command, const char* text);

// The skin border package the elements draw their frames from, following the host's skin.
int SkinBorderPackage();

// The page's panel style `index` (0 to 15) and its sprite package, or null when the index is
// outside the table, the style was never defined or its picture is not available yet.
const PanelStyle* FindPanelStyle(Browser* browser, ZepPage* page, int index, int* package);

// A framed border in a panel style: its eight frames for both looks, and its two further
// border values.
CustomBorder* AddStyledBorder(DialogsSystem* set, int x0, int y0, int x1, int y1,
                              const PanelStyle& style, int package);

}  // namespace sxpbrowser
