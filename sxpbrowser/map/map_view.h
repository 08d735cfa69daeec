// The browser's one political map: a picture in several zoom levels, tinted by a nations map
// that says which nation owns each spot, nation names at the middle of each nation's largest
// area, and map objects (sprites in several sizes) placed on it. Everything comes from files in
// "Internet\Cash" that the server delivers (map "m": m.colors, m_0.bmp ... m_100.bmp, m.fonts,
// m_nations.bmp, m.date, m.nations), and the server keeps the nations map current with update
// blocks. Shared by all browsers and pages; the #map element shows it, LW commands move it and
// feed it.
//
// Blocks come from the host heap. Host thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "host/engine.h"
#include "sxpbrowser/browser.h"

namespace sxpbrowser {

struct ZoomLevel {
  std::uint8_t* pixels;       // 8-bit, rows top down
  std::uint16_t* image;       // RGB565 built from pixels, nations and colours; null until built
  std::uint8_t palette[768];  // 256 entries of blue, green, red
  char fontCode[16];
  // A copy of the font the code named when the map was loaded: a page's named font goes with
  // its page, and the map outlives pages.
  RLCFont font;
  std::uint8_t hasFont;  // 0: the level writes no nation names
  int width;
  int height;
  int fileNumber;  // n of m_n.bmp
  std::uint8_t loaded;
  std::uint8_t imageKept;  // cleared when the image is dropped
};

struct MapObject {
  int x, y;         // nations-map pixels
  int dx, dy;       // the sprite's hot spot, subtracted when drawing
  int sprites[16];  // sprite package indexes
  int scales[16];   // percent
  int spriteCount;  // at most 15
  int frame;
  std::uint8_t shown;  // drawn in the last frame
  int shownX, shownY;  // where it was drawn
  int shownSprite;     // the package drawn
  char link[256];      // set by #murl / #uurl; at most 255 characters
};

struct MapRect {
  int x, y, width, height;
};

struct MapPoint {
  int x, y;
};

struct MapView {
  char name[32];      // at most 31 characters; every file name is built from it
  ZoomLevel* levels;  // in file-number order; the last is the base level
  int levelCount;
  std::uint8_t* nations;         // one byte per pixel, rows top down; 255: no nation
  std::uint8_t colours[256][3];  // the tint of each nation, blended with palette bytes 0, 1, 2
  char* nationNames[256];
  int labelX[256];
  int labelY[256];
  int hasLabel[256];
  int nationsWidth;
  int nationsHeight;
  std::uint32_t date;  // version of the nations map
  MapRect viewport;    // screen rectangle, set before every draw
  MapPoint centre;     // base-level pixels
  int level;           // the zoom level shown
  MapPoint scroll;     // top-left of the view in the shown level's pixels (derived)
  MapPoint visible;    // the part of the viewport the level fills (derived)
  MapObject* objects;
  int objectCount;
  int objectCapacity;

  // Copies `name`; a name that could leave the cache folder is refused (the map stays empty).
  void SetName(const char* name);
  // Loads map `name` from the cache; `browser` asks the server for updates since its date.
  void Load(Browser* browser);
  // Reads the map's date file into `date` and asks the server, through `browser`, for the
  // updates since; nothing when the file is missing.
  void RequestUpdates(Browser* browser);
  void SetCentre(int x, int y);
  void Move(int dx, int dy);
  void Zoom(int delta);
  void Recompute();
  void Draw();
  void BuildLevelImage(int index);
  // An update block: old date, new date, count (u32 each), then count entries (u16 x, u16 y,
  // u8 nation), all little-endian; the caller has checked that the block holds them all.
  void ApplyUpdate(const unsigned char* block);
  // A point drawn with the sprite packages "<name>_<scale>.gp" of the cache that hold `frame`.
  void AddPoint(const char* name, int x, int y, int dx, int dy, int frame);
  // The same for many points of one name: the packages are looked for once (PointSprites) and
  // each point takes those that hold its frame, so a list of points costs the cache's files
  // once, not once per point.
  struct PointSprite {
    int index;   // sprite package index
    int scale;   // percent, from the file name
    int frames;  // frames the package holds
  };
  std::vector<PointSprite> PointSprites(const char* name);
  void AddPoint(const std::vector<PointSprite>& sprites, int x, int y, int dx, int dy, int frame);
  void ClearPoints();
  // Frees every block and zeroes the record.
  void Clear();
};

extern MapView g_MapView;

// True for a map or sprite name that is a plain file-name stem (letters, digits, "_", "-" and
// "." without a ".." part): it stays inside the cache folder and cannot change a request text.
bool IsMapName(const char* name);

}  // namespace sxpbrowser
