// The host clip window saved, narrowed and put back, for code that draws inside a part of the
// screen (cell text, the map view).
//
// Host thread only.
#pragma once

namespace sxpbrowser {

struct ClipWindow {
  int x0, y0, width, height, x1, y1;  // inclusive corners
  int scrWidth;                       // the host's bytes per screen line
};

ClipWindow SaveClipWindow();
void RestoreClipWindow(const ClipWindow& saved);
// Narrows the host clip window to its intersection with the corners. An empty intersection
// leaves an empty window, which draws nothing.
void IntersectClipWindow(int x0, int y0, int x1, int y1);

}  // namespace sxpbrowser
