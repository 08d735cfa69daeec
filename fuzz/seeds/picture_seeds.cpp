// Seeds of the picture readers, made by the project's own writers, small and in standard forms:
//   fuzz_bmp_reader/      8-bit BMPs with a palette and a 24-bit BMP, widths that pad rows
//   fuzz_tga_reader/      uncompressed 24-bit and 32-bit TGAs
//   fuzz_picture_decoder/ GIF with a transparent colour, baseline and progressive JPEG, PNG
//                         and BMP
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "fuzz/seeds/seed_files.h"
#include "installer/toolkit/tga_image.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/forms.h"
#include "platform/forms/picture_writer.h"
#include "sxpbrowser/bmp/bmp_files.h"

namespace fuzz_seeds {
namespace {

namespace fs = std::filesystem;

// A picture with a colour gradient and a stripe, so that neighbouring pixels differ.
platform::display::Framebuffer Gradient(int width, int height) {
  platform::display::Framebuffer frame(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      frame.Set(
          x, y,
          platform::display::Rgb(static_cast<std::uint8_t>(x * 255 / width),
                                 static_cast<std::uint8_t>(y * 255 / height), x == y ? 255 : 64));
    }
  }
  return frame;
}

// The BMP writers write through the host's files, by names relative to the current folder.
void WriteBmps(SeedFiles& seeds, const char* target, bool with_8_bit) {
  const fs::path folder = seeds.Folder(target);
  std::error_code error;
  const fs::path before = fs::current_path(error);
  fs::current_path(folder, error);
  if (error) return seeds.Fail(folder.string() + ": " + error.message());
  std::uint8_t palette[768];
  for (int i = 0; i < 256; ++i) {
    palette[i * 3] = static_cast<std::uint8_t>(i);
    palette[i * 3 + 1] = static_cast<std::uint8_t>(255 - i);
    palette[i * 3 + 2] = static_cast<std::uint8_t>(i * 7);
  }
  std::vector<std::uint8_t> pixels(9 * 5 * 3);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 13);
  bool written = sxpbrowser::bmp::WriteBmp24("colour24.bmp", 9, 5, pixels.data());
  if (with_8_bit) {
    written = written && sxpbrowser::bmp::WriteBmp8("indexed8.bmp", 7, 6, pixels.data(), palette) &&
              sxpbrowser::bmp::WriteBmp8("wide8.bmp", 33, 2, pixels.data(), palette);
  }
  fs::current_path(before, error);
  if (!written) seeds.Fail(std::string(target) + ": a BMP writer failed");
}

void WriteTga(SeedFiles& seeds, const char* name, std::uint32_t format, int width, int height) {
  installer::toolkit::TgaImage image;
  image.Create(static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), format,
               false);
  const std::size_t bytes = installer::toolkit::BytesPerPixel(format);
  for (int row = 0; row < height; ++row) {
    std::uint8_t* pixel = image.PixelAddress(0, row);
    for (std::size_t i = 0; i < width * bytes; ++i) {
      pixel[i] = static_cast<std::uint8_t>(row * 31 + i * 5);
    }
  }
  auto encoded = installer::toolkit::EncodeTga(image);
  if (!encoded) return seeds.Fail(encoded.error());
  seeds.Put("fuzz_tga_reader", name, *encoded);
}

void WritePictures(SeedFiles& seeds) {
  constexpr char kTarget[] = "fuzz_picture_decoder";
  platform::forms::Picture masked;
  masked.pixels = Gradient(13, 7);
  masked.mask.assign(13 * 7, 255);
  for (int i = 0; i < 13 * 7; i += 4) masked.mask[i] = 0;
  seeds.Put(kTarget, "masked.gif", platform::forms::EncodeGif(masked));
  seeds.Put(kTarget, "baseline.jpg", platform::forms::EncodeJpeg(Gradient(19, 11), false));
  seeds.Put(kTarget, "progressive.jpg", platform::forms::EncodeJpeg(Gradient(19, 11), true));
  auto saved = platform::display::SavePng(Gradient(11, 6), seeds.Folder(kTarget) / "colour.png");
  if (!saved) seeds.Fail(saved.error());
  WriteBmps(seeds, kTarget, false);
}

}  // namespace

void WritePictureSeeds(SeedFiles& seeds) {
  WriteBmps(seeds, "fuzz_bmp_reader", true);
  WriteTga(seeds, "colour24.tga", installer::toolkit::kFormatBgr, 7, 5);
  WriteTga(seeds, "alpha32.tga", installer::toolkit::kFormatBgra, 6, 4);
  WritePictures(seeds);
}

}  // namespace fuzz_seeds
