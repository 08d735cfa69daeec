// For the tests that drive the installer's real pages: its window, screen and pages, opened once
// per test process, and the music and the sound device released when the process's tests end.
#pragma once

#include <gtest/gtest.h>

#include "installer/app/installer_app.h"
#include "installer/sound/sound.h"
#include "platform/display.h"

namespace installer {

// With zero frames the message loop only runs what a worker handed over to the UI thread.
inline void OpenInstaller() {
  static bool opened = false;
  if (opened) return;
  opened = true;
  platform::display::RunOptions options;
  options.frames = 0;
  ASSERT_TRUE(g_App.Init(options));
  g_App.installMenuPage.Build();
  g_App.progressPage.Build();
  g_App.qualityPage.Build();
  g_App.optionsPage.Build();
}

class SoundEnvironment : public ::testing::Environment {
 public:
  void TearDown() override {
    g_App.music.Release();
    sound::ShutdownSound();
  }
};
[[maybe_unused]] inline const auto* const kSoundEnvironment =
    ::testing::AddGlobalTestEnvironment(new SoundEnvironment);

}  // namespace installer
