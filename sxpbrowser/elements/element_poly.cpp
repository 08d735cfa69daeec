/*
 * Draws the segments in one walk over the point list, each starting where the previous one ended,
 * and then moves the bottom of the element and of the canvas to the lowest point.
 */
#include "sxpbrowser/elements/element_poly.h"

#include <algorithm>
#include <cstdint>

#include "host/engine.h"
#include "sxpbrowser/elements/element_support.h"
#include "sxpbrowser/pages/page_box.h"
#include "sxpbrowser/pages/placement.h"

namespace sxpbrowser {

bool CreatePolyline(Browser*, PageBox* box, int* x0, int* y0, int* x1, int* y1, int, char**,
                    int stringCount, char** strings, const char*) {
  if (box == nullptr || stringCount < 7) return true;
  auto colour = static_cast<std::uint8_t>(ReadDecimal(strings[2]));
  Canvas* canvas = box->dialogs->AddCanvas(*x0, *y0, Wrap32(std::int64_t{*x1} - *x0 + 1),
                                           Wrap32(std::int64_t{*y1} - *y0 + 1));
  int x = ReadDecimal(strings[3]);
  int y = ReadDecimal(strings[4]);
  // Never below 0, so points that all lie above the corner leave the bottom at *y0.
  int lowest = std::max(y, 0);
  // An unpaired last string is ignored: 8 strings give (8 - 5) / 2 = 1 line.
  int lines = (stringCount - 5) / 2;
  for (int k = 0; k < lines; ++k) {
    int nextX = ReadDecimal(strings[5 + 2 * k]);
    int nextY = ReadDecimal(strings[6 + 2 * k]);
    canvas->AddLine(x, y, nextX, nextY, colour);
    x = nextX;
    y = nextY;
    lowest = std::max(lowest, y);
  }
  *y1 = Wrap32(std::int64_t{*y0} + lowest);
  canvas->y1 = *y1;
  return true;
}

}  // namespace sxpbrowser
