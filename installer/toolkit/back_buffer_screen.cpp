#include "installer/toolkit/back_buffer_screen.h"

#include <algorithm>
#include <span>
#include <vector>

#include "installer/toolkit/ui_widget.h"

namespace installer::toolkit {
namespace {

constexpr const char* kLogoFiles[3] = {"MainMedia\\logoL.tga", "MainMedia\\logoM.tga",
                                       "MainMedia\\logoR.tga"};

// A picture size from a rectangle: 0 for a negative side, at most what 16 bits hold.
std::uint16_t PictureSide(int side) {
  return static_cast<std::uint16_t>(std::clamp(side, 0, 0xFFFF));
}

// Copies picture row `row` into `out`: out[i] takes the pixel at byte offset `offsets[i]` of
// the row (BGR, or BGRA with the alpha left out).
void CopyRow(const TgaImage& image, int row, std::span<const std::size_t> offsets,
             std::span<platform::display::Pixel> out) {
  const std::uint8_t* source = image.PixelAddress(0, row);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const std::uint8_t* p = source + offsets[i];
    out[i] = platform::display::Rgb(p[2], p[1], p[0]);
  }
}

}  // namespace

BackBufferScreen g_MainScreen;

void InitScreen(const UiWindow& window) {
  g_Screen = &g_MainScreen;
  g_Screen->Init(window);
  g_Screen->SetClip(std::nullopt);
  for (UiPage* page : g_Pages) page->Build();
}

int BackBufferScreen::Init(const UiWindow& window) {
  viewport_ = UiRect{0, 0, window.width, window.height};
  for (int i = 0; i < 3; ++i) logos_[i].Load(kLogoFiles[i]);
  SetViewport(viewport_);
  window_ = window;
  return 0;
}

void BackBufferScreen::DrawImagePart(TgaImage& image, int x, int y, const UiRect& source,
                                     float alpha) {
  if (alpha == 0.0f) return;
  back_buffer_.BlitPart(image, x, y, source, alpha, clip_);
}

void BackBufferScreen::DrawImage(TgaImage& image, int x, int y, float alpha) {
  if (alpha == 0.0f) return;
  back_buffer_.Blit(image, x, y, alpha, clip_);
}

void BackBufferScreen::SetClip(std::optional<UiRect> rect) {
  clip_ = rect ? *rect : UiRect{0, 0, back_buffer_.width(), back_buffer_.height()};
}

int BackBufferScreen::SetViewport(const UiRect& rect) {
  viewport_ = rect;
  back_buffer_.Create(PictureSide(rect.width), PictureSide(rect.height), kFormatBgr, true);
  back_buffer_.Clear();
  return 0;
}

UiRect BackBufferScreen::LogoPlace(Logo logo, int width, int height, int window_width,
                                   int window_height) {
  const int top = window_height - height;
  switch (logo) {
    case kLogoLeft:
      return UiRect{0, top, width, height};
    case kLogoRight:
      return UiRect{window_width - width, top, width, height};
    case kLogoMiddle:
      break;
  }
  return UiRect{(window_width - width) / 2, top, width, height};
}

void BackBufferScreen::Present() {
  if (frame_.width() != window_.width || frame_.height() != window_.height) {
    frame_ = platform::display::Framebuffer(window_.width, window_.height);
  }
  CopyBackBuffer();
  CopyLogo(kLogoLeft);
  CopyLogo(kLogoRight);
  CopyLogo(kLogoMiddle);
  if (window_.window != nullptr) window_.window->Present(frame_);
}

// The whole back buffer stretched onto the viewport (one to one when the sizes agree, which is
// how the installer always sets them), the part outside the frame left out.
void BackBufferScreen::CopyBackBuffer() {
  const int source_width = back_buffer_.width();
  const int source_height = back_buffer_.height();
  if (source_width == 0 || source_height == 0 || viewport_.width <= 0 || viewport_.height <= 0) {
    return;
  }
  const UiRect shown = Intersect(viewport_, UiRect{0, 0, frame_.width(), frame_.height()});
  if (shown.width <= 0) return;
  // Columns map the same way on every row: worked out once, not per pixel.
  const std::size_t bytes = BytesPerPixel(back_buffer_.format());
  std::vector<std::size_t> offsets(static_cast<std::size_t>(shown.width));
  for (int x = shown.x; x < shown.x + shown.width; ++x) {
    const auto column = std::int64_t{x - viewport_.x} * source_width / viewport_.width;
    offsets[static_cast<std::size_t>(x - shown.x)] = static_cast<std::size_t>(column) * bytes;
  }
  for (int y = shown.y; y < shown.y + shown.height; ++y) {
    const int top_down =
        static_cast<int>(std::int64_t{y - viewport_.y} * source_height / viewport_.height);
    CopyRow(back_buffer_, source_height - 1 - top_down, offsets,
            frame_.row(y).subspan(static_cast<std::size_t>(shown.x), offsets.size()));
  }
}

// A logo unscaled on the bottom edge of the frame, with its own row stride and pixel size.
void BackBufferScreen::CopyLogo(Logo logo) {
  const TgaImage& image = logos_[logo];
  if (image.empty()) return;
  const UiRect place =
      LogoPlace(logo, image.width(), image.height(), frame_.width(), frame_.height());
  const UiRect shown = Intersect(place, UiRect{0, 0, frame_.width(), frame_.height()});
  if (shown.width <= 0) return;
  const std::size_t bytes = BytesPerPixel(image.format());
  std::vector<std::size_t> offsets(static_cast<std::size_t>(shown.width));
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    offsets[i] = static_cast<std::size_t>(shown.x - place.x + static_cast<int>(i)) * bytes;
  }
  for (int y = shown.y; y < shown.y + shown.height; ++y) {
    CopyRow(image, image.height() - 1 - (y - place.y), offsets,
            frame_.row(y).subspan(static_cast<std::size_t>(shown.x), offsets.size()));
  }
}

}  // namespace installer::toolkit
