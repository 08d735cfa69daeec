/*
 * Fills the next free entry of the page's font table, which is made when the first named font
 * arrives. The entry is counted last, once glyphs, colour and shadow are set, so a line turned
 * away earlier leaves the count as it was.
 */
#include "sxpbrowser/elements/element_nfont.h"

#include <cstdint>
#include <cstring>

#include "host/engine.h"
#include "sxpbrowser/elements/element_hex.h"
#include "sxpbrowser/elements/element_support.h"
#include "sxpbrowser/pages/zep_page.h"

namespace sxpbrowser {
namespace {

// The entries first, then the font objects they point at.
NamedFont* NewFontTable() {
  // One block holds both arrays, so each entry's font pointer stays good only as long as the table
  // itself.
  const int size = kMaxNamedFonts * static_cast<int>(sizeof(NamedFont) + sizeof(RLCFont));
  auto* table = static_cast<NamedFont*>(_ExMalloc(size));
  std::memset(static_cast<void*>(table), 0, static_cast<std::size_t>(size));
  auto* fonts = reinterpret_cast<RLCFont*>(table + kMaxNamedFonts);
  for (int i = 0; i < kMaxNamedFonts; ++i) table[i].font = &fonts[i];
  return table;
}

void SetShadow(Browser* browser, RLCFont* font, int stringCount, char** strings) {
  const char* shadow = strings[3];
  if (std::strcmp(shadow, "std") == 0) font->SetStdShadow();
  if (std::strcmp(shadow, "none") == 0) {
    font->SetShadowGP(-1, 0, 0);
    return;
  }
  const int package = browser->LoadPicture(shadow);
  if (package == -1) return;
  font->SetShadowGP(package, 0, 0);
  // The offsets count only as a pair: with five strings the shadow stays at 0, 0.
  if (stringCount == 6) {
    font->SetShadowGP(package, ReadDecimal(strings[4]), ReadDecimal(strings[5]));
  }
}

}  // namespace

bool CreateNamedFont(Browser* browser, PageBox*, int*, int*, int*, int*, int, char**,
                     int stringCount, char** strings, const char*) {
  ZepPage* page = browser->CurrentPage();
  if (page == nullptr || stringCount < 3) return false;
  const int glyphs = browser->LoadPicture(strings[1]);
  // The table has a fixed size, so the limit is checked before the count is used as an index: at a
  // count of 64 the next font is refused.
  if (glyphs == -1 || page->namedFontCount >= kMaxNamedFonts) return false;
  if (page->namedFonts == nullptr) page->namedFonts = NewFontTable();

  NamedFont& entry = page->namedFonts[page->namedFontCount];
  CopyCut(entry.name, sizeof entry.name, strings[0]);
  RLCFont* font = entry.font;
  std::memset(static_cast<void*>(font), 0, sizeof *font);
  font->SetGPIndex(glyphs);
  // This value survives a colour that does not read, because ReadPageHex then leaves it untouched.
  std::uint32_t colour = 0xFFFFFFFF;
  ReadPageHex(strings[2], &colour);
  font->SetColor(colour);
  // Three strings name no shadow: the font keeps none.
  if (stringCount >= 4) SetShadow(browser, font, stringCount, strings);
  ++page->namedFontCount;
  return true;
}

}  // namespace sxpbrowser
