/*
 * Draws one line of mixed text and sprites in two passes over the same string. The first adds up a
 * width that sets the starting pen position, the second draws glyph by glyph and moves the pen on.
 * The clip window is narrowed to the cell and put back at the end.
 */
#include "sxpbrowser/elements/element_cell_text.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "host/engine.h"
#include "sxpbrowser/clip_window.h"
#include "sxpbrowser/pages/placement.h"

namespace sxpbrowser {
namespace {

constexpr int kMaxSpriteName = 62;

// Reads a number and the one separator behind it.
int NextNumber(const char** cursor) {
  int used = 0;
  int value = ParseNumber(*cursor, &used, 0);
  *cursor += used;
  // The terminator is never stepped over, so a marker that breaks off leaves the cursor at the end
  // of the text.
  if (**cursor != '\0') ++*cursor;
  return value;
}

}  // namespace

void DrawCellText(Browser* browser, int x0, int y, int x1, int height, RLCFont* font,
                  const char* text, bool highlighted) {
  ClipWindow saved = SaveClipWindow();
  IntersectClipWindow(x0, y, x1, WrapAdd(y, height - 1));

  // Measured at every byte offset, as the table's column widths expect.
  int width = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    int length = 0;
    width = WrapAdd(width, GetRLCWidthUNICODE(font, p, &length));
  }
  // Text wider than the cell starts left of x0 and is clipped. With x0 10, x1 110 and width 40 the
  // pen starts at 40.
  int pen = Wrap32(x0 + (std::int64_t{x1} - x0 - width) / 2);

  const char* p = text;
  while (*p != '\0') {
    if (std::strncmp(p, "\\p{", 3) == 0) {
      const char* name = p + 3;
      const char* comma = std::strchr(name, ',');
      std::size_t name_length = comma ? comma - name : std::strlen(name);
      if (name_length <= kMaxSpriteName) {
        const char* cursor = comma ? comma + 1 : name + name_length;
        int dx = NextNumber(&cursor);
        int dy = NextNumber(&cursor);
        int frame_a = NextNumber(&cursor);
        int frame_b = NextNumber(&cursor);
        int package = browser->LoadPicture(std::string(name, name_length).c_str());
        if (package != -1) {
          int frame = highlighted ? frame_a : frame_b;
          GPS.ShowGP(WrapAdd(pen, dx), WrapAdd(y, dy), package, frame, 0);
          pen = WrapAdd(pen, WrapAdd(GPS.GetGPWidth(package, frame), dx));
        }
        p = cursor;
        continue;
      }
      // With an overlong name only the three opening characters are skipped; the rest is drawn as
      // text.
      p += 3;
      continue;
    }
    int length = 0;
    int advance = GetRLCWidthUNICODE(font, p, &length);
    ShowCharUNICODE(pen, y, p, font);
    pen = WrapAdd(pen, advance);
    // At least one byte is consumed, so the loop ends even when no length is reported.
    p += length > 0 ? length : 1;
  }

  RestoreClipWindow(saved);
}

}  // namespace sxpbrowser
