// For the tests that drive the installer's real pages: its window, screen and pages, opened once
// per test process; the answers of a fresh installation from drive D: for each test; and the
// music and the sound device released when the process's tests end.
#pragma once

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "installer/app/installer_app.h"
#include "installer/sound/sound.h"
#include "installer/toolkit/ui_screen.h"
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

// `pages` are the ones on the screen, none of them active yet; the installation comes from D:\,
// with a desktop shortcut, nothing finished or cancelled.
inline void StartFreshInstall(std::vector<toolkit::UiPage*> pages) {
  toolkit::g_Pages = std::move(pages);
  for (toolkit::UiPage* page : toolkit::g_Pages) page->active = false;
  g_App.sourceFolder = "D:\\";
  g_App.desktopShortcut = true;
  g_App.additionalInstall = false;
  g_App.finishing = false;
  g_App.cancelRequested = false;
  g_App.installedOk = false;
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
