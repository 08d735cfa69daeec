// A fixture for the toolkit's drawing tests: the program's screen with a black 550 x 440 back
// buffer (no window), the current folder in a fresh temporary folder, and a UiHost whose
// answers the test sets.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "installer/toolkit/back_buffer_screen.h"
#include "installer/toolkit/tests/support.h"
#include "installer/toolkit/ui_host.h"
#include "platform/testing.h"

namespace installer::toolkit::testing {

class FakeHost : public UiHost {
 public:
  std::string MediaFolder() const override { return "MediaEngl"; }
  bool KeyHeld() const override { return key_held; }
  bool LeftButtonDown() const override { return left_down; }
  void ShowIBeamCursor() override { ++ibeam_calls; }

  bool key_held = false;
  bool left_down = false;
  int ibeam_calls = 0;
};

class ScreenTest : public ::testing::Test {
 protected:
  ScreenTest() : in_dir_(dir_.path()) {
    SetUiHost(&host_);
    g_Screen = &g_MainScreen;
    g_MainScreen.SetViewport(UiRect{0, 0, 550, 440});
    g_MainScreen.SetClip(std::nullopt);
    g_MouseX = g_MouseY = 0;
  }
  ~ScreenTest() override { SetUiHost(nullptr); }

  // Writes `image` as the TGA file `path` (Windows form, relative to the temporary folder).
  void WritePicture(const std::string& path, const TgaImage& image) {
    ASSERT_TRUE(WriteTga(image, path).ok());
  }
  // The back buffer's pixel at (x, y), counted from the top.
  Bgr Screen(int x, int y) { return At(g_MainScreen.back_buffer(), x, y); }

  platform::testing::TempDir dir_;
  platform::testing::ScopedCurrentDir in_dir_;
  FakeHost host_;
};

}  // namespace installer::toolkit::testing
