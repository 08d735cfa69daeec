/*
 * Checks the screen from the logo arithmetic up to a whole page, which goes from TGA files through
 * widgets, back buffer and frame into a PNG that is read back. The drawing tests share
 * g_MainScreen, and the fixture gives each a cleared 550 x 440 back buffer and a full clip. The
 * screenshot test also fills g_Pages and lends the screen a local window, so it has to undo both
 * before it ends.
 */
#include <gtest/gtest.h>

#include "installer/toolkit/back_buffer_screen.h"
#include "installer/toolkit/tests/screen_fixture.h"
#include "installer/toolkit/ui_progress_bar.h"
#include "installer/toolkit/ui_widget.h"
#include "platform/display.h"

namespace installer::toolkit {
namespace {

using platform::display::Pixel;
using platform::display::Rgb;
using testing::Put;
using testing::ScreenTest;
using testing::Solid;

TEST(BackBufferScreen, LogosSitOnTheBottomEdge) {
  using S = BackBufferScreen;
  EXPECT_EQ(S::LogoPlace(S::kLogoLeft, 64, 16, 1024, 768), (UiRect{0, 752, 64, 16}));
  // (1024 - 301) / 2 is 361.5, cut to 361, so the logo covers columns 361 to 661.
  EXPECT_EQ(S::LogoPlace(S::kLogoMiddle, 301, 20, 1024, 768), (UiRect{361, 748, 301, 20}));
  EXPECT_EQ(S::LogoPlace(S::kLogoRight, 40, 24, 1024, 768), (UiRect{984, 744, 40, 24}));
}

class ScreenDrawing : public ScreenTest {};

TEST_F(ScreenDrawing, ViewportSizesAndClearsTheBackBuffer) {
  TgaImage& back = g_MainScreen.back_buffer();
  EXPECT_EQ(back.format(), kFormatBgr);
  // 550 pixels of 3 bytes make 1650, padded to the next multiple of 4.
  EXPECT_EQ(back.stride(), 1652u);
  back.Clear();
  // A marked pixel, so that the check after SetViewport can tell a cleared buffer from one left
  // alone.
  Put(back, 3, 3, {1, 1, 1});
  const std::uint8_t* buffer = back.pixels();
  // Only the position differs from the fixture's viewport; the buffer depends on the size alone.
  EXPECT_EQ(g_MainScreen.SetViewport(UiRect{237, 164, 550, 440}), 0);
  EXPECT_EQ(back.pixels(), buffer) << "not reallocated at the same size";
  EXPECT_EQ(Screen(3, 3), (testing::Bgr{0, 0, 0}));

  g_MainScreen.SetClip(UiRect{5, 5, 10, 10});
  g_MainScreen.SetViewport(UiRect{0, 0, 300, 200});
  EXPECT_EQ(g_MainScreen.clip(), (UiRect{5, 5, 10, 10})) << "the clip is left as it was";
  // An empty clip takes the back buffer's size at the time of the call, so it has to follow
  // SetViewport to give 300 x 200.
  g_MainScreen.SetClip(std::nullopt);
  EXPECT_EQ(g_MainScreen.clip(), (UiRect{0, 0, 300, 200}));
}

TEST_F(ScreenDrawing, DrawingAtAlphaZeroDoesNothing) {
  TgaImage picture = Solid(4, 4, kFormatBgr, {5, 5, 5});
  g_MainScreen.DrawImage(picture, 0, 0, 0.0f);
  g_MainScreen.DrawImagePart(picture, 0, 0, UiRect{0, 0, 4, 4}, 0.0f);
  EXPECT_EQ(Screen(0, 0), (testing::Bgr{0, 0, 0}));
  // The same picture at full alpha does show, which proves the black pixel above came from the
  // zero alpha.
  g_MainScreen.DrawImage(picture, 0, 0, 1.0f);
  EXPECT_EQ(Screen(0, 0), (testing::Bgr{5, 5, 5}));
}

// A page of generated pictures presented on a headless 1024 x 768 window and saved as PNG.
TEST_F(ScreenDrawing, ScreenshotOfAPage) {
  // Colours here are in blue, green, red order: {0, 0, 200} is the Rgb(200, 0, 0) expected below.
  // The logo files must exist before InitScreen, which loads them.
  WritePicture("MainMedia\\logoL.tga", Solid(64, 16, kFormatBgr, {0, 0, 200}));
  WritePicture("MainMedia\\logoM.tga", Solid(301, 20, kFormatBgr, {0, 200, 0}));
  WritePicture("MainMedia\\logoR.tga", Solid(40, 24, kFormatBgr, {200, 0, 0}));
  TgaImage background = Solid(550, 440, kFormatBgr, {90, 60, 30});
  for (int y = 220; y < 440; ++y) {
    for (int x = 0; x < 550; ++x) Put(background, x, y, {30, 60, 90});
  }
  WritePicture("MediaEngl\\back.tga", background);
  // Alpha 128 mixes the badge half and half with the upper band: red becomes (30 * 128 + 250 *
  // 128) >> 8 = 140.
  WritePicture("MediaEngl\\badge.tga", Solid(100, 50, kFormatBgra, {250, 250, 250}, 128));
  WritePicture("MediaEngl\\progress_bar.tga", Solid(200, 16, kFormatBgr, {0, 255, 255}));

  UiPage page;
  ASSERT_TRUE(page.AddImage("MediaEngl\\back.tga"));
  ASSERT_TRUE(page.AddImage("MediaEngl\\badge.tga"));
  page.children()[1]->x = 225;
  page.children()[1]->y = 40;
  auto bar = std::make_unique<UiProgressBar>();
  bar->x = 40;
  bar->y = 400;
  bar->width = 200;
  bar->height = 16;
  // `bar` is empty after the move, so the test reaches the widget through the returned pointer.
  UiProgressBar* progress = page.AddChild(std::move(bar));

  auto window = platform::display::OpenWindowOn("headless", {"installer", 1024, 768});
  ASSERT_TRUE(window.ok()) << window.error();
  // InitScreen builds the pages listed in g_Pages, so the page has to be there first.
  g_Pages = {&page};
  InitScreen(UiWindow{window->get(), 1024, 768});
  EXPECT_EQ(g_MainScreen.viewport(), (UiRect{0, 0, 1024, 768}));
  g_PageArea = UiRect{237, 164, 550, 440};
  // This must come after InitScreen, which sets the viewport to the whole window. From here page
  // coordinates are offset by (237, 164) in the frame.
  g_MainScreen.SetViewport(g_PageArea);
  progress->SetProgress(0.37f);  // 74 pixels, shown to 72
  RedrawPages();
  // g_Pages holds the address of a local page, which must not stay there after the test.
  g_Pages.clear();

  const auto path = dir_ / "page.png";
  ASSERT_TRUE(platform::display::SavePng((*window)->last_presented(), path).ok());
  auto shot = platform::display::LoadPng(path);
  ASSERT_TRUE(shot.ok()) << shot.error();
  ASSERT_EQ(shot->width(), 1024);
  ASSERT_EQ(shot->height(), 768);
  const int left = 237;
  const int top = 164;
  struct Check {
    const char* what;
    int x;
    int y;
    Pixel colour;
  } checks[] = {
      {"upper band", left + 5, top + 5, Rgb(30, 60, 90)},
      {"upper band's last row", left + 549, top + 219, Rgb(30, 60, 90)},
      {"lower band", left + 5, top + 220, Rgb(90, 60, 30)},
      {"outside the panel", left - 1, top + 5, Rgb(0, 0, 0)},
      {"badge at half alpha", left + 230, top + 45,
       Rgb((30 * 128 + 250 * 128) >> 8, (60 * 128 + 250 * 128) >> 8, (90 * 128 + 250 * 128) >> 8)},
      {"beside the badge", left + 224, top + 45, Rgb(30, 60, 90)},
      {"progress bar start", left + 40, top + 405, Rgb(255, 255, 0)},
      {"progress bar's last shown column", left + 40 + 71, top + 405, Rgb(255, 255, 0)},
      {"progress bar hidden part", left + 40 + 72, top + 405, Rgb(90, 60, 30)},
      {"left logo", 0, 767, Rgb(200, 0, 0)},
      {"left logo's top right", 63, 752, Rgb(200, 0, 0)},
      {"beside the left logo", 64, 767, Rgb(0, 0, 0)},
      {"above the left logo", 0, 751, Rgb(0, 0, 0)},
      {"middle logo", 361, 767, Rgb(0, 200, 0)},
      {"middle logo's last column", 661, 748, Rgb(0, 200, 0)},
      {"left of the middle logo", 360, 767, Rgb(0, 0, 0)},
      {"right logo", 1023, 767, Rgb(0, 0, 200)},
      {"right logo's first column", 984, 744, Rgb(0, 0, 200)},
  };
  for (const Check& c : checks) {
    EXPECT_EQ(shot->Get(c.x, c.y), c.colour) << c.what;
  }

  // What the program paints outside the panel stays from one present to the next.
  g_MainScreen.frame().FillRect(0, 0, 100, 100, Rgb(1, 2, 3));
  // The window size is unchanged, so Present reuses the frame. Pixel (50, 50) lies outside both
  // the viewport and the logos, so nothing is copied over it.
  g_MainScreen.Present();
  EXPECT_EQ((*window)->last_presented().Get(50, 50), Rgb(1, 2, 3));
  // g_MainScreen outlives the test and holds a plain pointer to the window, which a later Present
  // would follow.
  g_MainScreen.Init(UiWindow{});  // the window goes away with this test
}

}  // namespace
}  // namespace installer::toolkit
