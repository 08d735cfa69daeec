// make_sample_sprites: writes the sprite packages that the browser preloads and draws with into
// a game folder, drawn here from simple shapes (the system ships no artwork of its own):
//
//   Internet\pix\i_bor0, i_bor1, i_bor2   skin borders, buttons, check boxes (three tints)
//   Internet\pix\int_elem                  table elements (frame 3: the selected-row fill)
//   Interface\_Slider, _Slider1, GScroll   scroll-bar thumbs
//   Interface\LongBox, LongBox0, LongBox1  drop-down boxes
//
// Usage: make_sample_sprites GAME_FOLDER. Exit status 0, or 1 with a message on error.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "outside/engine_host/gp_format.h"
#include "platform/files.h"

namespace {

namespace fs = std::filesystem;
using engine_host::gp::Frame;

constexpr std::uint16_t kClear = 0xF81F;  // transparent

std::uint16_t Rgb(int r, int g, int b) {
  return static_cast<std::uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

struct Tint {
  int r, g, b;
  std::uint16_t Shade(int percent) const {
    auto c = [percent](int v) { return std::min(255, v * percent / 100); };
    return Rgb(c(r), c(g), c(b));
  }
};

Frame Make(int width, int height, const std::function<std::uint16_t(int, int)>& pixel) {
  Frame frame{width, height, std::vector<std::uint16_t>(static_cast<size_t>(width) * height)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) frame.pixels[static_cast<size_t>(y) * width + x] = pixel(x, y);
  }
  return frame;
}

// A raised panel: light top-left edge, dark bottom-right edge, a vertical shade inside.
Frame Panel(int width, int height, const Tint& tint, int brightness) {
  return Make(width, height, [&](int x, int y) {
    if (x == 0 || y == 0) return tint.Shade(brightness + 60);
    if (x == width - 1 || y == height - 1) return tint.Shade(brightness / 3);
    return tint.Shade(brightness - 20 * y / std::max(height, 1));
  });
}

// The eight border pieces, 8 × 8 each, in the frame order the box styles use.
std::vector<Frame> BorderPieces(const Tint& tint) {
  auto piece = [&](bool top, bool bottom, bool left, bool right) {
    return Make(8, 8, [=](int x, int y) {
      const bool edge = (top && y < 2) || (bottom && y > 5) || (left && x < 2) || (right && x > 5);
      return edge ? tint.Shade(110) : kClear;
    });
  };
  return {
      piece(true, false, true, false),   // 0 top-left
      piece(true, false, false, false),  // 1 top
      piece(true, false, false, true),   // 2 top-right
      piece(false, false, false, true),  // 3 right
      piece(false, false, true, false),  // 4 left
      piece(false, true, true, false),   // 5 bottom-left
      piece(false, true, false, false),  // 6 bottom
      piece(false, true, false, true),   // 7 bottom-right
      piece(true, false, false, false),  // 8 top of a scrolling box
      piece(false, false, false, true),  // 9 right of a scrolling box
      piece(false, true, false, false),  // 10 bottom of a scrolling box
  };
}

Frame Check(const Tint& tint, int mark) {  // mark: 0 none, 1 tick, 2 bar, 3 dot
  return Make(14, 14, [&](int x, int y) {
    if (x == 0 || y == 0 || x == 13 || y == 13) return tint.Shade(110);
    const bool on = (mark == 1 && (x == y || x == y + 1) && x > 2 && x < 11) ||
                    (mark == 2 && y >= 6 && y <= 7 && x > 2 && x < 11) ||
                    (mark == 3 && (x - 6) * (x - 7) + (y - 6) * (y - 7) < 10);
    return on ? Rgb(255, 230, 120) : Rgb(16, 20, 24);
  });
}

std::vector<Frame> SkinBorder(const Tint& tint) {
  std::vector<Frame> frames = BorderPieces(tint);
  frames.resize(83, Panel(16, 16, tint, 70));
  frames[11] = Panel(120, 24, tint, 80);  // standard button
  frames[12] = Panel(120, 24, tint, 100);
  frames[14] = Panel(124, 24, tint, 80);   // style button at rest
  frames[17] = Panel(124, 24, tint, 100);  // style button under the mouse
  frames[20] = Check(tint, 2);             // three-state switch: state 2, 1, 0
  frames[23] = Check(tint, 1);
  frames[26] = Check(tint, 0);
  frames[29] = Check(tint, 2);  // check box: third state, clear, set, further
  frames[30] = Check(tint, 0);
  frames[31] = Check(tint, 1);
  frames[32] = Check(tint, 1);
  frames[33] = Check(tint, 2);  // radio button: third state, clear, set, further
  frames[34] = Check(tint, 0);
  frames[35] = Check(tint, 3);
  frames[36] = Check(tint, 3);
  frames[81] = Panel(154, 28, tint, 80);  // sprite button picture and its text frame
  frames[82] = Panel(140, 20, tint, 95);
  return frames;
}

bool Write(const fs::path& folder, const std::string& name, const std::vector<Frame>& frames) {
  const fs::path path = folder / (name + ".gp");
  std::error_code error;
  fs::create_directories(path.parent_path(), error);
  auto written = platform::files::WriteFileAtomic(path, engine_host::gp::Encode(frames));
  if (!written) std::fprintf(stderr, "make_sample_sprites: %s\n", written.error().c_str());
  return written.ok();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sample_sprites GAME_FOLDER\n");
    return 1;
  }
  const fs::path folder = argv[1];
  const Tint skins[3] = {{200, 150, 90}, {110, 150, 210}, {120, 190, 120}};
  bool ok = true;
  for (int skin = 0; skin < 3; ++skin) {
    ok &= Write(folder, "Internet/pix/i_bor" + std::to_string(skin), SkinBorder(skins[skin]));
  }
  std::vector<Frame> elements(8, Panel(16, 16, skins[0], 60));
  elements[3] = Make(8, 8, [](int, int) { return Rgb(60, 70, 110); });  // the selected row
  ok &= Write(folder, "Internet/pix/int_elem", elements);
  const Frame thumb = Panel(12, 24, skins[0], 90);
  for (const char* name : {"Interface/_Slider", "Interface/_Slider1", "Interface/GScroll"}) {
    ok &= Write(folder, name, {thumb, Panel(12, 12, skins[0], 70)});
  }
  for (const char* name : {"Interface/LongBox", "Interface/LongBox0", "Interface/LongBox1"}) {
    ok &= Write(folder, name, {Panel(120, 22, skins[0], 60), Panel(120, 22, skins[0], 80)});
  }
  return ok ? 0 : 1;
}
