/*
 * Resolves a font code by two linear searches, first through the fonts named by the current page
 * and then through a fixed table of host fonts. The first match ends the search, and a code found
 * in neither falls back to yellow.
 */
#include "sxpbrowser/fonts/find_font.h"

#include <cstring>

#include "sxpbrowser/pages/engine_seam.h"
#include "sxpbrowser/pages/zep_page.h"

namespace sxpbrowser {
namespace {

using engine::HostFont;

// The table holds the host's font identifier rather than a pointer, so engine::Font is asked at
// each lookup.
struct Code {
  const char* code;
  HostFont font;
};

// Exact and case-sensitive; the "SP" codes give the same fonts as the "B" codes.
constexpr Code kCodes[] = {
    {"F10", HostFont::Fn10},
    {"F8", HostFont::Fn8},
    {"WF", HostFont::White},
    {"YF", HostFont::Yellow},
    {"RF", HostFont::Red},
    {"BF", HostFont::Black},
    {"SWF", HostFont::SmallWhite},
    {"SYF", HostFont::SmallYellow},
    {"SRF", HostFont::SmallRed},
    {"SBF", HostFont::SmallBlack},
    {"BWF", HostFont::BigWhite},
    {"BYF", HostFont::BigYellow},
    {"BRF", HostFont::BigRed},
    {"BBF", HostFont::BigBlack},
    {"SPWF", HostFont::BigWhite},
    {"SPYF", HostFont::BigYellow},
    {"SPRF", HostFont::BigRed},
    {"SPBF", HostFont::BigBlack},
    {"XXWF", HostFont::SpecialWhite},
    {"XXYF", HostFont::SpecialYellow},
    {"XXRF", HostFont::SpecialRed},
    {"XXBF", HostFont::SpecialBlack},
};

}  // namespace

// A page font named "YF" hides the host's "YF" while that page is current. `code` goes straight to
// strcmp, so it must not be null.
RLCFont* FindFont(Browser* browser, const char* code) {
  if (ZepPage* page = browser->CurrentPage()) {
    for (int i = 0; i < page->namedFontCount; ++i) {
      if (std::strcmp(page->namedFonts[i].name, code) == 0) return page->namedFonts[i].font;
    }
  }
  for (const Code& entry : kCodes) {
    if (std::strcmp(entry.code, code) == 0) return engine::Font(entry.font);
  }
  return engine::Font(HostFont::Yellow);
}

}  // namespace sxpbrowser
