// Feeds arbitrary bytes to the TGA reader and blends whatever it accepts onto a small 24-bit
// picture at a position taken from the input, so reads and blits past any buffer are caught.
#include <cstdint>
#include <string_view>

#include "installer/toolkit/tga_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  using installer::toolkit::TgaImage;
  TgaImage image;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (!image.ReadTgaBytes(bytes)) return 0;
  TgaImage screen;
  screen.Create(37, 23, installer::toolkit::kFormatBgr, true);
  screen.Clear();
  const int x = static_cast<std::int8_t>(data[3]);
  const int y = static_cast<std::int8_t>(data[4]);
  screen.Blit(image, x, y, 0.5f, installer::toolkit::UiRect{-5, -5, 50, 50});
  screen.BlitPart(image, y, x, installer::toolkit::UiRect{x, y, 40, 40}, 1.0f,
                  installer::toolkit::UiRect{0, 0, 37, 23});
  return 0;
}
