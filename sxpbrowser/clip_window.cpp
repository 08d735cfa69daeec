/*
 * Works on the host's current clip window: a caller saves it, narrows it, draws and then restores
 * it, because narrowing changes the host's state directly.
 */
#include "sxpbrowser/clip_window.h"

#include <algorithm>

#include "host/engine.h"

namespace sxpbrowser {

ClipWindow SaveClipWindow() {
  ClipWindow saved{};
  saved.scrWidth = ScrWidth;
  g_GetWindParam(&saved.x0, &saved.y0, &saved.x1, &saved.y1);
  // Corners are inclusive, so 10 to 19 is 10 wide.
  saved.width = saved.x1 - saved.x0 + 1;
  saved.height = saved.y1 - saved.y0 + 1;
  return saved;
}

void RestoreClipWindow(const ClipWindow& saved) {
  ScrWidth = saved.scrWidth;
  g_SetWindParam(saved.x0, saved.y0, saved.x1, saved.y1);
}

void IntersectClipWindow(int x0, int y0, int x1, int y1) {
  int cx0, cy0, cx1, cy1;
  g_GetWindParam(&cx0, &cy0, &cx1, &cy1);
  // For example, 0..99 narrowed by 50..149 gives 50..99.
  cx0 = std::max(cx0, x0);
  cy0 = std::max(cy0, y0);
  cx1 = std::min(cx1, x1);
  cy1 = std::min(cy1, y1);
  // Corners of 0..0 would still be a one-pixel window; 0..-1 is none.
  if (cx1 < cx0) cx0 = 0, cx1 = -1;
  if (cy1 < cy0) cy0 = 0, cy1 = -1;
  g_SetWindParam(cx0, cy0, cx1, cy1);
}

}  // namespace sxpbrowser
