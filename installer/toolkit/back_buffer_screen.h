// BackBufferScreen: the installer's screen. Drawing goes into a 24-bit back buffer (rows
// padded to 4 bytes, bottom row first) the size of the viewport; Present copies it onto the
// viewport of the window's frame in one pass, puts the three logos ("MainMedia\logoL.tga",
// "logoM.tga", "logoR.tga") on the bottom edge of the frame, and shows the frame.
//
// The frame is the whole window (the full screen) and keeps what was drawn outside the
// viewport, so the application paints its background into frame() once and every later
// Present leaves it in place.
//
// UI thread only; the back buffer is not reallocated while its size stays the same.
#pragma once

#include <array>
#include <optional>

#include "installer/toolkit/tga_image.h"
#include "installer/toolkit/ui_screen.h"
#include "platform/display.h"

namespace installer::toolkit {

class BackBufferScreen : public UiScreen {
 public:
  int Init(const UiWindow& window) override;
  void Idle() override {}
  void DrawImagePart(TgaImage& image, int x, int y, const UiRect& source, float alpha) override;
  void DrawImage(TgaImage& image, int x, int y, float alpha) override;
  void SetClip(std::optional<UiRect> rect) override;
  void Present() override;
  int SetViewport(const UiRect& rect) override;

  // What the window shows: the window's size, the back buffer copied onto the viewport and the
  // logos on the bottom edge after each Present.
  platform::display::Framebuffer& frame() { return frame_; }
  TgaImage& back_buffer() { return back_buffer_; }
  const UiRect& clip() const { return clip_; }
  const UiRect& viewport() const { return viewport_; }

  enum Logo { kLogoLeft, kLogoMiddle, kLogoRight };
  // Where a logo of `width` x `height` goes on a window of `window_width` x `window_height`.
  static UiRect LogoPlace(Logo logo, int width, int height, int window_width, int window_height);

 private:
  void CopyBackBuffer();
  void CopyLogo(Logo logo);

  TgaImage back_buffer_;
  std::array<TgaImage, 3> logos_;  // left, middle, right
  UiRect viewport_;
  UiRect clip_;
  UiWindow window_;
  platform::display::Framebuffer frame_;
};

// The program's one screen; InitScreen points g_Screen at it.
extern BackBufferScreen g_MainScreen;

}  // namespace installer::toolkit
