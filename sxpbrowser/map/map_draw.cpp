// Drawing the map view: the shown level's tinted image, the map objects in the size nearest
// the zoom, and the nation names.
#include <algorithm>
#include <cstdlib>

#include "host/engine.h"
#include "host/heap.h"
#include "sxpbrowser/clip_window.h"
#include "sxpbrowser/map/map_view.h"

namespace sxpbrowser {
namespace {

constexpr int kNoNation = 255;
constexpr int kFarthestScale = 100;  // a sprite this far from the zoom (percent) is not used

// Where a nations-map position lies on the screen at the shown level.
MapPoint OnScreen(const MapView& map, const ZoomLevel& cur, int x, int y) {
  // Multiplies before dividing, in 64 bits, to keep precision without overflow. With x 100, a
  // nations map 400 wide, a level 800 wide, viewport.x 10 and scroll.x 50, the result is 200 + 10
  // - 50 = 160.
  return {static_cast<int>(static_cast<long long>(x) * cur.width / map.nationsWidth) +
              map.viewport.x - map.scroll.x,
          static_cast<int>(static_cast<long long>(y) * cur.height / map.nationsHeight) +
              map.viewport.y - map.scroll.y};
}

// The sprite whose scale is nearest to `zoom`, nearer than 100; the first on equal distance.
int NearestSprite(const MapObject& object, int zoom) {
  int chosen = -1, distance = kFarthestScale;
  for (int i = 0; i < object.spriteCount; ++i) {
    const int d = std::abs(object.scales[i] - zoom);
    if (d < distance) chosen = i, distance = d;
  }
  return chosen;
}

}  // namespace

// Builds the image once and keeps it until ApplyUpdate or Clear drops it. Without a nations map no
// image is made, and Draw then shows nothing.
void MapView::BuildLevelImage(int index) {
  if (nations == nullptr || index < 0 || index >= levelCount) return;
  ZoomLevel& cur = levels[index];
  if (cur.image != nullptr) return;
  const long long count = static_cast<long long>(cur.width) * cur.height;
  cur.image = static_cast<std::uint16_t*>(_ExMalloc(static_cast<int>(count * 2)));
  // Steps through the nations map in 16.16 fixed point. For 400 nation pixels across a level 800
  // wide the step is 32768, so x = 3 reads column 98304 >> 16 = 1. Rounding down keeps the last
  // column and row inside the nations map.
  const long long fx = static_cast<long long>(nationsWidth) * 65536 / cur.width;
  const long long fy = static_cast<long long>(nationsHeight) * 65536 / cur.height;
  for (int y = 0; y < cur.height; ++y) {
    const std::uint8_t* nation_row = nations + ((y * fy) >> 16) * nationsWidth;
    for (int x = 0; x < cur.width; ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * cur.width + x;
      const std::uint8_t* entry = &cur.palette[cur.pixels[at] * 3];
      int c[3] = {entry[0], entry[1], entry[2]};  // blue, green, red
      const int nation = nation_row[(x * fx) >> 16];
      if (nation != kNoNation) {
        for (int k = 0; k < 3; ++k) c[k] = (c[k] + colours[nation][k]) >> 1;
      }
      // Packs 5, 6 and 5 bits with c[2] on top; the low bits of each channel are dropped, so 200
      // in c[2] becomes 25.
      cur.image[at] = static_cast<std::uint16_t>((c[2] >> 3) << 11 | (c[1] >> 2) << 5 | c[0] >> 3);
    }
  }
  cur.imageKept = 1;
}

void MapView::Draw() {
  if (level < 0 || level >= levelCount) return;
  BuildLevelImage(level);
  if (levels[level].image == nullptr) return;
  Recompute();
  const ZoomLevel& cur = levels[level];
  const ZoomLevel& base = levels[levelCount - 1];

  int cx0, cy0, cx1, cy1;
  g_GetWindParam(&cx0, &cy0, &cx1, &cy1);
  // Cuts the filled part of the viewport to the host's clip window. Edges are inclusive, hence the
  // -1 here and the +1 in the sizes below. The source start moves by the same cut: with viewport.x
  // 10, cx0 30 and scroll.x 5, copying begins at image column 25.
  const int tx0 = std::max(viewport.x, cx0), ty0 = std::max(viewport.y, cy0);
  const int tx1 = std::min(viewport.x + visible.x - 1, cx1);
  const int ty1 = std::min(viewport.y + visible.y - 1, cy1);
  if (tx1 < tx0 || ty1 < ty0) return;
  ShowRGBBuff(cur.image, scroll.x + (tx0 - viewport.x), scroll.y + (ty0 - viewport.y),
              tx1 - tx0 + 1, ty1 - ty0 + 1, cur.width, tx0, ty0);

  // The shown level's size in percent of the base level: 400 against 1600 pixels gives 25. Sprite
  // scales are compared with this number.
  const int zoom = static_cast<int>(static_cast<long long>(cur.width) * 100 / base.width);
  const ClipWindow saved = SaveClipWindow();
  // Sprites and names may reach past the viewport, so they are clipped to it; the host's own
  // window is put back at the end.
  IntersectClipWindow(viewport.x, viewport.y, viewport.x + viewport.width - 1,
                      viewport.y + viewport.height - 1);
  for (int i = 0; i < objectCount; ++i) {
    MapObject& object = objects[i];
    const int sprite = NearestSprite(object, zoom);
    if (sprite < 0) {
      object.shown = 0;
      continue;
    }
    const MapPoint at = OnScreen(*this, cur, object.x, object.y);
    object.shownX = at.x - object.dx;
    object.shownY = at.y - object.dy;
    object.shownSprite = object.sprites[sprite];
    object.shown = 1;
    GPS.ShowGP(object.shownX, object.shownY, object.shownSprite, object.frame, 0);
  }
  if (cur.hasFont) {
    RLCFont font = cur.font;  // the host's font calls take a changeable font
    const int h = GetRLCHeight(&font, 'W');
    for (int n = 0; n < kNoNation; ++n) {
      if (!hasLabel[n] || nationNames[n] == nullptr) continue;
      const int w = GetRLCStrWidth(nationNames[n], &font);
      const MapPoint at = OnScreen(*this, cur, labelX[n], labelY[n]);
      ShowString(at.x - w / 2, at.y - h / 2, nationNames[n], &font);
    }
  }
  RestoreClipWindow(saved);
}

}  // namespace sxpbrowser
