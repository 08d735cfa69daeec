// The pages in this process, on a headless window: the language choice, the progress page's
// slides and title on a fake clock, the quality choice and the options page's folder field.
#include "installer/pages/pages.h"

#include <gtest/gtest.h>

#include "installer/app/installer_app.h"
#include "installer/pages/folder_picker.h"
#include "installer/system/helpers.h"
#include "installer/toolkit/ui_font.h"
#include "installer/toolkit/ui_screen.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/registry.h"
#include "platform/testing.h"
#include "strtable/resstringtable.h"

namespace installer {
namespace {

using platform::testing::ScopedCurrentDir;
using platform::testing::ScopedEnv;
using platform::testing::TempDir;
using platform::testing::WriteBytes;

// Fixture that gives each test a private root and disc folder, while the window and the pages in
// g_App live on for the whole process. A test therefore sees what an earlier one left in g_App
// unless it sets the value itself, as the folder tests do with installFolder.
class PagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The window is opened by the first test that finds none and then reused, so its title carries
    // over from test to test.
    if (!g_App.mainWindow) {
      auto window = platform::display::OpenWindowOn("headless", {});
      g_App.mainWindow = std::move(*window);
    }
    // Both globals hold plain page pointers that outlive a test, and some tests build their pages
    // on the stack, so each test starts with neither set.
    toolkit::g_Pages.clear();
    toolkit::g_CurrentPage = nullptr;
  }

  // The order of these four members matters: each override needs the path of the folder declared
  // above it, and destruction in reverse puts the current folder and the variable back before the
  // folders they name go away.
  TempDir root_;
  ScopedEnv root_env_{"CASTELLAN_ROOT", root_.path().string()};
  TempDir disc_;
  // Tests write to disc_ / "strings.txt" but load plain "strings.txt"; the two meet because the
  // disc is the current folder.
  ScopedCurrentDir in_disc_{disc_.path()};
};

TEST_F(PagesTest, SelectLanguageLoadsTheFolderAndSetsCharsetTitleAndFolder) {
  const struct {
    int language;
    const char* folder;
    const char* charset;
    // The loop presets the charset to 238 before each call, so the rows with an empty and a
    // lower-case name expect that value to be still there. Names match by exact case:
    // "RUSSIAN_CHARSET" gives 204, "russian_charset" does not.
    std::uint32_t expected_charset;
  } cases[] = {
      {1, "MediaEngl", "ANSI_CHARSET", 0},      {2, "MediaFran", "", 238},
      {3, "MediaGerm", "russian_charset", 238}, {4, "MediaItal", "RUSSIAN_CHARSET", 204},
      {5, "MediaSpan", "GREEK_CHARSET", 161},
  };
  for (const auto& c : cases) {
    // The title carries the folder's name, so "Title MediaFran" on the window proves that this
    // folder's table was loaded and not the one from the row before.
    WriteBytes(disc_ / c.folder / "strings.txt", std::string("STR_APP_TITLE\tTitle ") + c.folder +
                                                     "\r\nLNG_CHARSET\t" + c.charset +
                                                     "\r\nPATH_GAME_DIR\tCastellan\r\n");
    toolkit::g_FontCharset = 238;
    // Emptied for each language, so that the six pages counted below come from this one call.
    toolkit::g_Pages.clear();
    pages::SelectLanguage(c.language);
    EXPECT_EQ(MediaFolder(), c.folder);
    EXPECT_EQ(*platform::registry::ReadString(platform::registry::Hive::CurrentUser,
                                              "SOFTWARE\\TarnwellWorks\\Castellan", "MediaDir"),
              c.folder);
    EXPECT_EQ(toolkit::g_FontCharset, c.expected_charset) << c.folder;
    EXPECT_EQ(g_App.mainWindow->title(), std::string("Title ") + c.folder);
    // The table supplies just the last part, PATH_GAME_DIR; the call puts it under C:\Program
    // Files.
    EXPECT_EQ(g_App.installFolder, "C:\\Program Files\\Castellan");
    ASSERT_EQ(toolkit::g_Pages.size(), 6u);
    EXPECT_EQ(toolkit::g_Pages[0], &g_App.installMenuPage);
    EXPECT_EQ(toolkit::g_Pages[5], &g_App.qualityPage);
    for (auto* page : toolkit::g_Pages) EXPECT_FALSE(page->active);
  }
  // Any other number keeps the folder.
  toolkit::g_Pages.clear();
  // The list of languages ends at 5. The folder expected here is the one chosen by the loop's last
  // row.
  pages::SelectLanguage(9);
  EXPECT_EQ(MediaFolder(), "MediaSpan");
  (void)platform::codepage::SetAnsi(1252);
}

class ProgressTest : public PagesTest {
 protected:
  void SetUp() override {
    PagesTest::SetUp();
    // The progress page is the shared one in g_App, so Build runs once per process, while Start
    // below runs before each test to begin again from zero.
    static bool built = false;
    if (!built) g_App.progressPage.Build();
    built = true;
    g_App.cancelRequested = false;
    page().Start();
  }
  pages::ProgressPage& page() { return g_App.progressPage; }
  // Constructed with the fixture and so before SetUp, which means Start already runs under the
  // fake clock.
  platform::clock::FakeTicks ticks_{1000};
};

// The percent does not begin at zero: right after Start it reads 1.1, and a fraction of one half
// reads 50.6, about midway between 1.1 and 100.
TEST_F(ProgressTest, TitleShowsThePercentInDoublePrecision) {
  EXPECT_EQ(page().PercentText(), "(1.1%)");
  page().SetFraction(0.5f);
  page().Update();
  EXPECT_EQ(page().PercentText(), "(50.6%)");
  EXPECT_EQ(g_App.mainWindow->title(), "Castellan Installation - (50.6%)");
  page().SetFraction(1.0f);
  page().Update();
  EXPECT_EQ(page().PercentText(), "(100.0%)");
  // At the full fraction the window title loses its percent, although PercentText still returns
  // one.
  EXPECT_EQ(g_App.mainWindow->title(), "Castellan Installation");
  page().SetFraction(0.3f);
  // A requested cancel takes the percent out of the title too, even at 0.3. The flag is reset at
  // the end because g_App is shared with the tests that follow.
  g_App.cancelRequested = true;
  page().Update();
  EXPECT_EQ(g_App.mainWindow->title(), "Castellan Installation");
  g_App.cancelRequested = false;
}

// The slide index is the tenth that the fraction falls in, counted from 0, while slide() counts
// from 1: 0.35 gives index 3 and so slide(4).
TEST_F(ProgressTest, AJumpFadesTheNewSlideInOverTheShownOne) {
  page().SetFraction(0.05f);
  page().Update();
  EXPECT_EQ(page().slide_index(), 0);
  EXPECT_EQ(page().current_slide()->alpha, 1.0f);

  page().SetFraction(0.35f);
  page().Update();
  EXPECT_EQ(page().slide_index(), 3);
  EXPECT_EQ(page().current_slide(), page().slide(4));
  EXPECT_EQ(page().previous_slide(), page().slide(1));
  // A fade lasts 6000 ticks, so after 3000 the new slide has risen to 0.5 and the old one has
  // dropped to 0.5.
  ticks_.Advance(3000);
  page().Update();
  EXPECT_NEAR(page().slide(4)->alpha, 0.5f, 1e-4);
  EXPECT_NEAR(page().slide(1)->alpha, 0.5f, 1e-4);
  // The jump from slide 1 to slide 4 passes over the slides between them; they stay invisible.
  EXPECT_EQ(page().slide(2)->alpha, 0.0f);

  // A second change within the fade: the slide fading out keeps its alpha.
  page().SetFraction(0.45f);
  page().Update();
  EXPECT_EQ(page().current_slide(), page().slide(5));
  EXPECT_NEAR(page().slide(1)->alpha, 0.5f, 1e-4);
  // One tick past the full fade, counted from the second change, so the alphas must have settled
  // at exactly 1 and 0.
  ticks_.Advance(6001);
  page().Update();
  EXPECT_EQ(page().slide(5)->alpha, 1.0f);
  EXPECT_EQ(page().slide(4)->alpha, 0.0f);
}

// No tick passes in this test, so full alpha on slide 10 means that it skips the fade the other
// slides go through.
TEST_F(ProgressTest, TheEndShowsTheTenthSlideAtOnce) {
  page().SetFraction(0.995f);
  page().Update();
  EXPECT_EQ(page().current_slide(), page().slide(10));
  EXPECT_EQ(page().slide(10)->alpha, 1.0f);
  page().SetFraction(1.0f);
  page().Update();
  // The full fraction gives index 10, which would call for an eleventh slide; the page stays on
  // the tenth.
  EXPECT_EQ(page().slide_index(), 10);
  EXPECT_EQ(page().current_slide(), page().slide(10));
  EXPECT_EQ(page().slide(10)->alpha, 1.0f);
}

// NaN counts as 0 and infinity as 1. A plain clamp built on comparisons would let NaN through,
// since they are false for it. The NaN result is read without an Update, so SetFraction itself
// does the limiting.
TEST_F(ProgressTest, AFractionOutsideZeroToOneStaysInside) {
  page().SetFraction(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(page().progress(), 0.0);
  page().SetFraction(std::numeric_limits<float>::infinity());
  page().Update();
  EXPECT_EQ(page().progress(), 1.0);
  EXPECT_EQ(page().current_slide(), page().slide(10));
}

// A missing key and a key with an empty value both give the default of 308, but a written 0 is a
// real position and must not be taken for a missing one.
TEST_F(PagesTest, PercentPositionComesFromTheTable) {
  const struct {
    const char* line;
    int x;
  } cases[] = {{"", 308},
               {"INT_PROGRESS_PERCENT_X\t\r\n", 308},
               {"INT_PROGRESS_PERCENT_X\t0\r\n", 0},
               {"INT_PROGRESS_PERCENT_X\t120\r\n", 120}};
  for (const auto& c : cases) {
    WriteBytes(disc_ / "strings.txt", std::string("STR_X\tx\r\n") + c.line);
    ASSERT_TRUE(strtable::g_StringTable.Load("strings.txt"));
    // A new page for each case, because the position is picked up from the table loaded just
    // before Build.
    pages::ProgressPage page;
    page.Build();
    EXPECT_EQ(page.progress_bar()->text_x, c.x) << c.line;
  }
}

TEST_F(PagesTest, QualityBoxesAreExclusiveAndCanBothBeOff) {
  WriteBytes(disc_ / "strings.txt", "STR_X\tx\r\n");
  ASSERT_TRUE(strtable::g_StringTable.Load("strings.txt"));
  pages::QualityPage page;
  page.Build();
  // Mouse receives just the message code; the page takes the position from the two globals, so
  // they must be set before the press.
  auto click = [&](int x, int y) {
    toolkit::g_MouseX = x;
    toolkit::g_MouseY = y;
    page.Mouse(toolkit::mouse::kLeftDown);
    page.Mouse(toolkit::mouse::kLeftUp);
  };
  EXPECT_FALSE(page.ChosenPack());
  click(250, 280);  // the low-quality box at 243
  EXPECT_EQ(page.ChosenPack(), "settingsLow.pak");
  click(390, 280);  // the high-quality box at 382
  // Checking one box clears the other, which is why the pack changes without a click on the low
  // box.
  EXPECT_FALSE(page.low_box()->checked);
  EXPECT_EQ(page.ChosenPack(), "settingsHigh.pak");
  // A click on a checked box clears it without checking the other, so no pack is chosen.
  click(390, 280);
  EXPECT_FALSE(page.ChosenPack());
}

TEST_F(PagesTest, OptionsFieldFollowsTheFolderAndTheUser) {
  WriteBytes(disc_ / "strings.txt", "INT_ICON_CB_X\t160\r\nPATH_GAME_DIR\tCastellan\r\n");
  ASSERT_TRUE(strtable::g_StringTable.Load("strings.txt"));
  pages::OptionsPage page;
  // Emptied by hand, since an earlier test in this process may have left a folder in g_App.
  g_App.installFolder.clear();
  page.Build();
  EXPECT_EQ(page.check_box()->x, 160);
  EXPECT_TRUE(page.check_box()->checked);
  // Built before the default folder is known: the field fills at its first drawing.
  g_App.installFolder = "C:\\Games\\Castellan";
  toolkit::InitScreen(toolkit::UiWindow{g_App.mainWindow.get(), 550, 440});
  page.Draw();
  EXPECT_EQ(page.edit_box()->text(), "C:\\Games\\Castellan");
  // Emptied by the user, the folder empties with it.
  for (int i = 0; i < 40; ++i) page.Key(platform::display::Key::kBackspace);
  // The path has 18 characters, so 22 of the 40 backspaces reach an empty field and must leave it
  // empty.
  EXPECT_EQ(page.edit_box()->text(), "");
  EXPECT_EQ(g_App.installFolder, "");
  // The check box's handler sets the desktop shortcut.
  toolkit::g_MouseX = 165;
  toolkit::g_MouseY = 275;
  // The box toggles on the press alone: no release is sent, and the second press turns it back on.
  // The point (165, 275) lies in the box because the table puts its left edge at 160.
  page.Mouse(toolkit::mouse::kLeftDown);
  EXPECT_FALSE(g_App.desktopShortcut);
  page.Mouse(toolkit::mouse::kLeftDown);
  EXPECT_TRUE(g_App.desktopShortcut);
}

// CASTELLAN_PICK supplies the picker's answer, so no dialog needs to be clicked through.
TEST_F(PagesTest, BrowseTakesOnlyFoldersWithADrive) {
  WriteBytes(disc_ / "strings.txt", "PATH_GAME_DIR\tCastellan\r\n");
  ASSERT_TRUE(strtable::g_StringTable.Load("strings.txt"));
  static bool built = false;
  if (!built) g_App.optionsPage.Build();
  built = true;
  g_App.installFolder = "C:\\Old";
  {
    ScopedEnv pick("CASTELLAN_PICK", "cancel");
    pages::BrowseInstallFolder();
    EXPECT_EQ(g_App.installFolder, "C:\\Old");
    // The page is not drawn in this test, so the browse call itself brings the field in line with
    // the folder, even after a cancel.
    EXPECT_EQ(g_App.optionsPage.edit_box()->text(), "C:\\Old");
  }
  {
    ScopedEnv pick("CASTELLAN_PICK", "Games");
    pages::BrowseInstallFolder();
    EXPECT_EQ(g_App.installFolder, "C:\\Old");
  }
  {
    ScopedEnv pick("CASTELLAN_PICK", "D:\\");
    pages::BrowseInstallFolder();
    // The game's folder name is added to the picked one, without doubling the backslash that a
    // drive root already ends in.
    EXPECT_EQ(g_App.installFolder, "D:\\Castellan");
    EXPECT_EQ(g_App.optionsPage.edit_box()->text(), "D:\\Castellan");
  }
}

}  // namespace
}  // namespace installer

namespace installer {
namespace {

// The dialog acts on the button's release, so a MouseUp alone counts as a click. Positions are
// those of the window, not of the panel.
platform::display::Event Click(int x, int y) {
  platform::display::Event event;
  event.kind = platform::display::EventKind::MouseUp;
  event.x = x;
  event.y = y;
  return event;
}

TEST(FolderDialog, WalksFoldersAndAnswers) {
  TempDir root;
  ScopedEnv root_env("CASTELLAN_ROOT", root.path().string());
  // These become rows 1 and 2 below "..", in alphabetical order: Apps at y 302, Games at y 320.
  std::filesystem::create_directories(root / "drive_c" / "Apps");
  std::filesystem::create_directories(root / "drive_c" / "Games" / "Castellan");
  auto window = platform::display::OpenWindowOn("headless", {});
  ASSERT_TRUE(window);
  const platform::display::Framebuffer under(1024, 768);
  // The dialog is 420 x 330 at (302, 219); its rows start at y 279, 18 pixels each; row 0 is "..".
  const int row_y[] = {284, 302, 320};
  (*window)->Inject(Click(400, row_y[0]));  // ".." at the top stays at "C:\"
  (*window)->Inject(Click(400, row_y[2]));  // "Games"
  (*window)->Inject(Click(560, 520));       // OK
  // RunFolderDialog returns only once it has an answer, so the clicks are queued before the call.
  // The chosen folder comes back with a trailing backslash.
  EXPECT_EQ(pages::RunFolderDialog(**window, under, "Pick"), "C:\\Games\\");
  // This point lies inside the dialog; (10, 10) lies outside it and still shows the untouched
  // picture passed as `under`.
  EXPECT_EQ((*window)->last_presented().Get(310, 230), platform::display::Rgb(40, 12, 10));
  EXPECT_EQ((*window)->last_presented().Get(10, 10), 0u);

  (*window)->Inject(Click(400, row_y[2]));
  (*window)->Inject(Click(400, row_y[0]));  // back up
  (*window)->Inject(Click(400, row_y[1]));  // "Apps"
  (*window)->Inject(Click(560, 520));
  EXPECT_EQ(pages::RunFolderDialog(**window, under, "Pick"), "C:\\Apps\\");

  (*window)->Inject(Click(650, 520));  // Cancel
  EXPECT_FALSE(pages::RunFolderDialog(**window, under, "Pick"));
  EXPECT_FALSE((*window)->PollEvent());

  // A quit while the dialog is open (the window closed, the session ending) is no Cancel: it
  // stays for the program's own loop, which ends; what came after it was meant for the dialog
  // and never reaches the page below.
  (*window)->Inject(Click(400, row_y[2]));
  platform::display::Event quit;
  quit.kind = platform::display::EventKind::Quit;
  (*window)->Inject(quit);
  (*window)->Inject(Click(560, 520));
  EXPECT_FALSE(pages::RunFolderDialog(**window, under, "Pick"));
  auto left = (*window)->PollEvent();
  ASSERT_TRUE(left);
  EXPECT_EQ(left->kind, platform::display::EventKind::Quit);
  EXPECT_FALSE((*window)->PollEvent());
}

}  // namespace
}  // namespace installer

namespace installer {
namespace {

// Records what the window procedure hands to the current page.
class RecordingPage : public toolkit::UiPage {
 public:
  bool Key(int code) override {
    keys.push_back(code);
    return false;
  }
  bool Mouse(int code) override {
    // The position is copied during the call because the globals change with the next event.
    mice.push_back({code, toolkit::g_MouseX, toolkit::g_MouseY});
    return false;
  }
  std::vector<int> keys;
  std::vector<std::array<int, 3>> mice;
};

TEST(WindowProcedure, PassesPageKeysCharactersAndMouseRelativeToThePanel) {
  RecordingPage page;
  // The recording page is a local, so the global pointer must be put back before the test returns
  // or it would dangle.
  toolkit::UiPage* saved_page = toolkit::g_CurrentPage;
  const toolkit::UiRect saved_area = toolkit::g_PageArea;
  toolkit::g_CurrentPage = &page;
  toolkit::g_PageArea = {237, 164, 550, 440};
  using platform::display::Event;
  using platform::display::EventKind;
  namespace K = platform::display::Key;

  // keyHeld follows the press and release of all nine keys, including those that the page never
  // gets to see.
  for (int key : {K::kEnd, K::kHome, K::kLeft, K::kUp, K::kRight, K::kDown, K::kDelete, K::kTab,
                  K::kBackspace}) {
    Event down;
    down.kind = EventKind::KeyDown;
    down.key = key;
    g_App.WndProc(down);
    EXPECT_TRUE(g_App.keyHeld);
    Event up = down;
    up.kind = EventKind::KeyUp;
    g_App.WndProc(up);
    EXPECT_FALSE(g_App.keyHeld);
  }
  // Six of the nine keys arrive, in the order sent: End, Home, Left, Right, Delete and Backspace.
  // Up, Down and Tab are not passed on.
  EXPECT_EQ(page.keys, (std::vector<int>{35, 36, 37, 39, 46, 8}));

  page.keys.clear();
  Event text;
  text.kind = EventKind::Text;
  text.text = "a\xC3\xA9";  // "aé": the ANSI page's bytes, one by one
  g_App.WndProc(text);
  // Three UTF-8 bytes become two calls, since é is the single byte 0xE9 in code page 1252. The
  // language test, which loads other charsets, sets that page again before it ends.
  EXPECT_EQ(page.keys, (std::vector<int>{'a', 0xE9}));

  Event move;
  move.kind = EventKind::MouseMove;
  move.x = 300;
  move.y = 200;
  g_App.WndProc(move);
  Event press = move;
  press.kind = EventKind::MouseDown;
  g_App.WndProc(press);
  EXPECT_TRUE(g_App.LeftButtonDown());
  Event release = move;
  release.kind = EventKind::MouseUp;
  release.button = platform::display::MouseButton::Right;
  g_App.WndProc(release);
  ASSERT_EQ(page.mice.size(), 3u);
  // The panel's origin is subtracted from the window position: 300 - 237 = 63 and 200 - 164 = 36.
  EXPECT_EQ(page.mice[0], (std::array<int, 3>{2, 63, 36}));
  EXPECT_EQ(page.mice[1][0], 3);
  EXPECT_EQ(page.mice[2][0], 6);

  // Minimised or in the background the window draws nothing (the message loop skips its idle
  // frames); shown again, it does.
  for (auto [kind, active] :
       {std::pair{EventKind::Minimized, false}, std::pair{EventKind::Restored, true},
        std::pair{EventKind::FocusLost, false}, std::pair{EventKind::Restored, true}}) {
    Event event;
    event.kind = kind;
    g_App.WndProc(event);
    // Each event that turns drawing off is followed by a Restored, so one kind of event undoes
    // both a minimise and a lost focus, and the loop leaves the window active.
    EXPECT_EQ(g_App.windowActive, active) << static_cast<int>(kind);
  }

  toolkit::g_CurrentPage = saved_page;
  toolkit::g_PageArea = saved_area;
}

}  // namespace
}  // namespace installer
