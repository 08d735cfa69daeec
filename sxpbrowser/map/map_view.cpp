// The map view's record: its name, position, zoom, update blocks and map objects.
#include "sxpbrowser/map/map_view.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "host/engine.h"
#include "host/heap.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/wrapping.h"
#include "sxpbrowser/bmp/bmp_files.h"
#include "sxpbrowser/commands/cache_names.h"
#include "sxpbrowser/elements/element_support.h"
#include "sxpbrowser/little_endian.h"
#include "sxpbrowser/pages/cache_files.h"

namespace sxpbrowser {

// Static storage starts zeroed, which is the same empty state that Clear leaves: no name, no
// levels, no objects.
MapView g_MapView;

namespace {

constexpr int kObjectGrowth = 16;
constexpr int kMaxSprites = 15;

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           // tolower needs a value in unsigned char range; a negative char would be undefined
           // behaviour.
           return std::tolower(static_cast<unsigned char>(a)) ==
                  std::tolower(static_cast<unsigned char>(b));
         });
}

bool EndsWithNoCase(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         StartsWithNoCase(text.substr(text.size() - suffix.size()), suffix);
}

}  // namespace

bool IsMapName(const char* name) {
  if (name == nullptr || *name == '\0') return false;
  // A file-name stem: it also goes into request texts, where "&", "|" and "\" would be syntax.
  for (const char* c = name; *c != '\0'; ++c) {
    if (!std::isalnum(static_cast<unsigned char>(*c)) && std::strchr("_-.", *c) == nullptr) {
      return false;
    }
  }
  return platform::paths::IsContainedName(name);
}

// Clearing first means a refused name leaves an empty one, which Load, RequestUpdates and
// ApplyUpdate take as no map. The data of the previous map stays until Load or Clear frees it.
void MapView::SetName(const char* text) {
  std::memset(name, 0, sizeof name);
  if (IsMapName(text)) std::strncpy(name, text, sizeof name - 1);
}

void MapView::SetCentre(int x, int y) {
  centre = {x, y};
  Recompute();
}

// dx and dy are pixels of the shown level, while centre is in base-level pixels: with a base 1600
// wide and a level 400 wide, dx 10 moves the centre by 40. The numbers come from commands and can
// be of any size, so the sums wrap instead of overflowing.
void MapView::Move(int dx, int dy) {
  if (levelCount == 0) return;
  const ZoomLevel& cur = levels[std::clamp(level, 0, levelCount - 1)];
  const ZoomLevel& base = levels[levelCount - 1];
  centre.x = platform::WrapAdd(
      centre.x, platform::Wrap32(static_cast<long long>(dx) * base.width / cur.width));
  centre.y = platform::WrapAdd(
      centre.y, platform::Wrap32(static_cast<long long>(dy) * base.height / cur.height));
  Recompute();
}

void MapView::Zoom(int delta) {
  if (levelCount == 0) return;
  // Recompute brings the level back into range: level 1 of 3 with delta 5 becomes 6, then 2.
  level = platform::WrapAdd(level, delta);
  Recompute();
}

// Derives scroll and visible from centre, level and viewport, and must run after any of these
// change. It also writes a corrected centre back when the view meets an edge, so the next Move
// starts from what is shown and not from a point beyond the map.
void MapView::Recompute() {
  if (levelCount == 0) return;
  level = std::clamp(level, 0, levelCount - 1);
  const ZoomLevel& cur = levels[level];
  const ZoomLevel& base = levels[levelCount - 1];
  const int vw = viewport.width;
  const int vh = viewport.height;
  // Products can pass 32 bits on big maps: the arithmetic is 64-bit, the results fit.
  auto scale = [](long long value, long long by, long long over) {
    return static_cast<int>(value * by / over);
  };
  // With centre.x 800, a base 1600 wide, a level 400 wide and a viewport of 100, scroll.x is 200 -
  // 50 = 150. A centre of 100 would give -25, so scroll.x becomes 0 and the centre 200.
  scroll.x = scale(centre.x, cur.width, base.width) - vw / 2;
  scroll.y = scale(centre.y, cur.height, base.height) - vh / 2;
  if (scroll.x < 0) {
    scroll.x = 0;
    centre.x = scale(vw, base.width, cur.width) / 2;
  }
  if (scroll.y < 0) {
    scroll.y = 0;
    centre.y = scale(vh, base.height, cur.height) / 2;
  }
  visible = {vw, vh};
  // Tested after the left edge because a level narrower than the viewport meets both. A level 80
  // wide in a viewport of 100 gives -20, so scroll.x ends at 0 and visible.x at 80.
  if (scroll.x + vw >= cur.width) {
    scroll.x = cur.width - vw;
    if (scroll.x < 0) {
      scroll.x = 0;
      visible.x = cur.width;
    }
    centre.x = scale(vw / 2 + scroll.x, base.width, cur.width);
  }
  if (scroll.y + vh >= cur.height) {
    scroll.y = cur.height - vh;
    if (scroll.y < 0) {
      scroll.y = 0;
      visible.y = cur.height;
    }
    centre.y = scale(vh / 2 + scroll.y, base.height, cur.height);
  }
}

void MapView::ApplyUpdate(const unsigned char* block) {
  // Without a loaded map there is nothing to update, and no name to write a date under.
  if (name[0] == '\0' || nations == nullptr) return;
  // Blocks form a chain of versions. At date 5 a block from 5 to 6 is applied; the same block
  // again no longer matches and is ignored.
  if (ReadU32(block) != date) return;
  const std::uint32_t new_date = ReadU32(block + 4);
  // If the new date cannot be written, nothing has changed yet and the same block can still be
  // applied later.
  if (!WriteCacheFile(std::string(name) + ".date", std::to_string(new_date))) return;
  date = new_date;
  const std::uint32_t count = ReadU32(block + 8);
  for (std::uint32_t i = 0; i < count; ++i) {
    const unsigned char* entry = block + 12 + 5 * static_cast<std::size_t>(i);
    const int x = ReadU16(entry);
    const int y = ReadU16(entry + 2);
    // A position outside the nations map is skipped; the others still count.
    if (x < nationsWidth && y < nationsHeight) {
      nations[static_cast<std::size_t>(y) * nationsWidth + x] = entry[4];
    }
  }
  if (nations != nullptr) {
    const std::string path = "Internet\\Cash\\" + std::string(name) + "_nations.bmp";
    bmp::WriteBmp8(path.c_str(), nationsWidth, nationsHeight, nations, &colours[0][0]);
  }
  // The built images have the old owners' tints mixed in, so they are dropped. The pixels stay,
  // and Draw rebuilds the shown level when it next needs it.
  for (int i = 0; i < levelCount; ++i) {
    _ExFree(levels[i].image);
    levels[i].image = nullptr;
    levels[i].imageKept = 0;
  }
}

std::vector<MapView::PointSprite> MapView::PointSprites(const char* sprite_name) {
  std::vector<PointSprite> sprites;
  if (!IsMapName(sprite_name)) return sprites;
  const auto cache = PathInside("", "Internet\\Cash");
  if (!cache) return sprites;
  auto files = platform::files::ListDirectory(*cache);
  if (!files) return sprites;
  const std::string prefix = std::string(sprite_name) + "_";
  for (const std::string& file : *files) {
    if (!StartsWithNoCase(file, prefix) || !EndsWithNoCase(file, ".gp")) continue;
    // The scale is read right behind the prefix: "flag_50.gp" gives 50 for the name "flag". The
    // package name below goes to the host without its ".gp".
    const int scale = ReadDecimal(file.c_str() + prefix.size());
    const std::string package = "Internet\\Cash\\" + file.substr(0, file.size() - 3);
    const int index = GPS.PreLoadGPImage(package.c_str());
    if (index < 0 || !GPS.LoadGP(index)) continue;
    sprites.push_back({index, scale, GPS.GPNFrames(index)});
  }
  return sprites;
}

void MapView::AddPoint(const char* sprite_name, int x, int y, int dx, int dy, int frame) {
  AddPoint(PointSprites(sprite_name), x, y, dx, dy, frame);
}

void MapView::AddPoint(const std::vector<PointSprite>& sprites, int x, int y, int dx, int dy,
                       int frame) {
  if (sprites.empty()) return;
  if (objectCount == objectCapacity) {
    // Doubling keeps a long list of points from being copied once per few points.
    objectCapacity = objectCapacity < kObjectGrowth ? kObjectGrowth : 2 * objectCapacity;
    objects = static_cast<MapObject*>(
        _ExRealloc(objects, objectCapacity * static_cast<int>(sizeof(MapObject))));
  }
  // Taken only after the array has grown, since growing can move it. The slot counts only once a
  // sprite was found for it; otherwise the next point overwrites it.
  MapObject& object = objects[objectCount];
  std::memset(&object, 0, sizeof object);
  object.x = x;
  object.y = y;
  object.dx = dx;
  object.dy = dy;
  object.frame = frame;
  for (const PointSprite& sprite : sprites) {
    if (object.spriteCount == kMaxSprites) break;
    // Frames count from 0, so a package of 4 frames serves frames 0 to 3.
    if (sprite.frames <= frame) continue;
    object.sprites[object.spriteCount] = sprite.index;
    object.scales[object.spriteCount] = sprite.scale;
    ++object.spriteCount;
  }
  if (object.spriteCount > 0) ++objectCount;
}

void MapView::ClearPoints() {
  // The block and its capacity stay for the next points.
  objectCount = 0;
}

void MapView::Clear() {
  for (int i = 0; i < levelCount; ++i) {
    _ExFree(levels[i].pixels);
    _ExFree(levels[i].image);
  }
  _ExFree(levels);
  _ExFree(nations);
  for (char* text : nationNames) _ExFree(text);
  _ExFree(objects);
  // Leaves no pointer to a freed block and resets name and viewport too. Zeroing the record this
  // way requires that its members stay plain data.
  std::memset(static_cast<void*>(this), 0, sizeof *this);
}

}  // namespace sxpbrowser
