// The main, options, single-player, multiplayer and connection screens on the stand-in host.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "menuplug/menuplug.h"
#include "menuplug/tests/screen_test_util.h"

namespace menuplug {
namespace {

using qelt_host::CallLog;
using qelt_host::DescribeWidgets;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using namespace menuplug::testing;

// Runs the exported screens against a test host and checks their widgets, call log, return codes
// and the globals they leave. A test gives OnEachPass a callback that gets the pass number, from
// 0, and the live widget set; it records or clicks there, and the screen returns once a choice is
// made. Widgets are addressed by index in creation order, so adding or moving one in a screen
// shifts the indexes used here. The host's state is global, which is why it is reset around each
// test and again between the cases of a loop.
class MenuScreens : public ::testing::Test {
 protected:
  void SetUp() override { qelt_host::Reset(); }
  void TearDown() override { qelt_host::Reset(); }
};

// Gives the description expected of a hinted button. The second frame is derived from the first,
// and the hint is looked up by id as the screen does it. The sound style is spelled out, so a
// changed constant in the screen code shows up; flags 0x81 are visible plus enabled.
std::string Hinted(int x, int y, const std::string& package, int frame, int code,
                   const char* hint_id) {
  return "GP_Button " + std::to_string(x) + "," + std::to_string(y) + " " + package + " #" +
         std::to_string(frame) + "/" + std::to_string(frame + 1) + " code=" + std::to_string(code) +
         " click=MMItemChoose hint=\"" + GetTextByID(hint_id) +
         "\" sound=" + std::to_string(GETS("@MOUSESOUND")) + "/0x4321 flags=0x81";
}

// The screens' own item type sits in an unnamed namespace of another source file, so the tests
// need one of their own.
struct MenuItem {
  int code;
  const char* hint_id;
};

struct MenuCase {
  const char* name;
  // The exported function rather than the inner screen, so the exception guard is part of every
  // run.
  int (*screen)();
  const char* package;
  const char* background;
  // The y of the first button; the others follow 82 pixels apart.
  int top;
  std::vector<MenuItem> items;
  std::vector<std::string> log;  // the call log, from the package to the end
};

// The logs fix the order of construction and of release. The main menu makes its hint font before
// the background, the single-player screen after it, so reordering a screen's locals changes the
// expected log even if the screen looks the same.
const MenuCase kMenus[] = {
    {"main menu",
     &processMainMenu,
     "Interface\\Main_Menu",
     "Interface\\Background_Main_Menu.bmp",
     140,
     {{241, "MMSINGLE"},
      {242, "MMMULTI"},
      {247, "MMLOAD"},
      {252, "MMOPTIONS"},
      {243, "MMVIDEO"},
      {255, "MMEXIT"}},
     {"SetRLCWindow 0 0 1024 768 1024", "CBar 0 0 1024 768 0", "LocalGP Interface\\Main_Menu",
      "LocalGP rom10", "RLCFont rom10", "SetWhiteColor",
      "SQPicture Interface\\Background_Main_Menu.bmp", "DialogsSystem 0 0",
      "processMainMenu_InternalLoop", "~DialogsSystem",
      "~SQPicture Interface\\Background_Main_Menu.bmp", "~RLCFont rom10", "~LocalGP rom10",
      "~LocalGP Interface\\Main_Menu"}},
    {"single player",
     &MM_ProcessSinglePlayer,
     "Interface\\Single_Player",
     "Interface\\Background_Single_Player.bmp",
     202,
     {{1, "SCOMPAGIN"}, {2, "SMISSION"}, {3, "SRANDOM"}, {5, "SBACK"}},
     {"LocalGP Interface\\Single_Player", "SQPicture Interface\\Background_Single_Player.bmp",
      "LocalGP rom10", "RLCFont rom10", "SetWhiteColor", "DialogsSystem 0 0", "LoadPlayerData ",
      "LoadFog 2", "MM_ProcessSinglePlayer_InternalLoop", "~DialogsSystem", "~RLCFont rom10",
      "~LocalGP rom10", "~SQPicture Interface\\Background_Single_Player.bmp",
      "~LocalGP Interface\\Single_Player"}},
    {"multiplayer",
     &MM_ProcessMultiPlayer,
     "Interface\\Multi_Player",
     "Interface\\Background_Multi_Player.bmp",
     250,
     {{1, "MDEATHM"}, {2, "MHISTBATT"}, {5, "MBACK"}},
     {"LocalGP Interface\\Multi_Player", "LocalGP rom10", "RLCFont rom10", "SetWhiteColor",
      "SQPicture Interface\\Background_Multi_Player.bmp", "DialogsSystem 0 0",
      "MM_ProcessMultiPlayer_InternalLoop", "~DialogsSystem",
      "~SQPicture Interface\\Background_Multi_Player.bmp", "~RLCFont rom10", "~LocalGP rom10",
      "~LocalGP Interface\\Multi_Player"}},
};

TEST_F(MenuScreens, HintedMenusBuildTheirButtonsAndReturnTheClickedCode) {
  for (const MenuCase& menu : kMenus) {
    SCOPED_TRACE(menu.name);
    // One full run per button, since a click ends the screen.
    for (size_t k = 0; k < menu.items.size(); ++k) {
      qelt_host::Reset();
      std::vector<std::string> widgets;
      OnEachPass([&](int frame, DialogsSystem& set) {
        if (frame != 0) return;
        // Kept as text because the set is destroyed before the screen function returns.
        widgets = DescribeWidgets(set);
        EXPECT_EQ(set.hint_x, 18);
        EXPECT_EQ(set.hint_y, 701);
        ASSERT_NE(set.hint_font, nullptr);
        EXPECT_EQ(set.hint_font->colour, 0xFFFFFFFFu);  // white
        // Index 0 is the background picture, so button k is widget 1 + k.
        ClickOn(*set.widgets[1 + k]);
      });
      EXPECT_EQ(menu.screen(), menu.items[k].code);

      std::vector<std::string> expected = {"Picture 0,0 " + std::string(menu.background) +
                                           " flags=0x81"};
      // For the single-player menu, i = 2 expects y 202 + 164 = 366 and frames 4 and 5.
      for (size_t i = 0; i < menu.items.size(); ++i)
        expected.push_back(Hinted(76, menu.top + 82 * static_cast<int>(i), menu.package,
                                  2 * static_cast<int>(i), menu.items[i].code,
                                  menu.items[i].hint_id));
      // Only the main menu has a further widget, the build text. Its x is worked out from the
      // text's width, so a different version string does not break the test.
      if (menu.screen == &processMainMenu) {
        int x = 1024 - GetRLCStrWidth(BuildVersion, &SmallYellowFont1);
        expected.push_back("TextButton " + std::to_string(x) + ",748 \"" + BuildVersion +
                           "\" SmallYellowFont/SmallYellowFont1/SmallYellowFont align 0 "
                           "flags=0x81");
      }
      EXPECT_THAT(widgets, ElementsAreArray(expected));
      EXPECT_THAT(LogFrom(menu.log.front()), ElementsAreArray(menu.log));
    }
  }
}

TEST_F(MenuScreens, AFailingHostLoopReleasesEverythingInReverseAndReturnsTheLeavingCode) {
  // The exception starts inside the host loop and has to pass through the screen function,
  // destroying its locals, before the guard turns it into 255.
  OnEachPass([](int, DialogsSystem&) { throw std::runtime_error("host failed"); });
  EXPECT_EQ(processMainMenu(), 255);
  EXPECT_THAT(LogFrom("processMainMenu_InternalLoop"),
              ElementsAre("processMainMenu_InternalLoop", "~DialogsSystem",
                          "~SQPicture Interface\\Background_Main_Menu.bmp", "~RLCFont rom10",
                          "~LocalGP rom10", "~LocalGP Interface\\Main_Menu"));
  // The host must not be left holding a set that has been destroyed.
  EXPECT_EQ(qelt_host::CurrentSet(), nullptr);
}

// --- options

TEST_F(MenuScreens, OptionsBuildTheirWidgetsAndHandThemToTheHostLoopInOrder) {
  // Sound and music get different volumes, so swapped sliders would be noticed. FPSTime and
  // ScrollSpeed are not set here: the expected 30 and 4 are what the reset host holds.
  WarSound = 40;
  qelt_host::SetCDVolume(65);
  std::vector<std::string> widgets;
  OnEachPass([&](int frame, DialogsSystem& set) {
    if (frame == 0) widgets = DescribeWidgets(set);
    if (frame == 0) ClickOn(*set.widgets[2]);  // cancel
  });
  EXPECT_FALSE(ProcessMenuOptions());

  const std::string gp = " Interface\\Options ";
  auto slider = [&](int y, int maximum, int position) {
    return "GP_ScrollBar 242," + std::to_string(y) + " max " + std::to_string(maximum) + " pos " +
           std::to_string(position) + gp + "#12 260 12 0 0 flags=0x81";
  };
  // The drop height tells the lists apart: 100 is set by the screen for the first one, while 216
  // is what the other two have without being told.
  auto drop_down = [&](int y, const std::string& lines, int drop) {
    return "ComboBox 240," + std::to_string(y) + gp + "#0 9 #0 WhiteFont/YellowFont \"\" lines [" +
           lines + "] drop " + std::to_string(drop) + " flags=0x81";
  };
  // An entry's position equals its widget's index in the set; the argument check below picks
  // entries by that number.
  const std::vector<std::string> expected = {
      "Picture 0,0 Interface\\Background_options.bmp flags=0x81",
      "GP_Button 113,557" + gp + "#8/9 code=245 click=MMItemChoose flags=0x81",
      "GP_Button 333,557" + gp + "#10/11 code=255 click=MMItemChoose flags=0x81",
      "GPPicture 240,314" + gp + "#13 flags=0x1",
      "GPPicture 240,340" + gp + "#14 flags=0x1",
      "GPPicture 240,444" + gp + "#15 flags=0x1",
      "GPPicture 240,470" + gp + "#16 flags=0x1",
      slider(483, 100, 100 - 30),
      slider(457, 8, 4 - 2),
      slider(353, 100, 40),
      slider(327, 100, 65),
      drop_down(211, "", 100),
      "GP_Button 240,496" + gp + "#20/19 code=77 click=MMItemChoose flags=0x81",
      "GP_Button 270,496" + gp + "#24/23 flags=0x81",
      "InputBox 275,496 RECFILE max 120 240x26 YellowFont/WhiteFont flags=0x81",
      drop_down(418, "\"Slow\",\"Fast\"", 216),
      drop_down(288, "\"No music\",\"National music\",\"Random music\"", 216),
  };
  // Stops the test on a wrong count, because the loop below indexes both lists.
  ASSERT_EQ(widgets.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    if (i == 14) continue;  // the host loop disables the record box while recording is off
    EXPECT_EQ(widgets[i], expected[i]) << i;
  }
  // The host loop gets drop-down C, the two record buttons, the box, the four pictures, the
  // sliders from y 327 up to 483 and then 457, and drop-downs A and B.
  std::vector<std::string> arguments;
  // Entry 16, the drop-down at y 288, is created last but passed first. Entry 14 can be compared
  // here, unlike above, because the log shows the record box as it was handed over, still with
  // flags 0x81.
  for (int i : {16, 13, 14, 12, 3, 4, 5, 6, 10, 9, 7, 8, 11, 15})
    arguments.push_back(" " + expected[i]);
  std::vector<std::string> logged = LogFrom("ProcessMenuOptions_InternalLoop");
  // One line for the loop's name and fourteen for its arguments; the iterators below need them all
  // to exist.
  ASSERT_GE(logged.size(), 15u);
  EXPECT_THAT(std::vector<std::string>(logged.begin() + 1, logged.begin() + 15),
              ElementsAreArray(arguments));
  // The CD volume set at the start must have reached the global as well as the slider.
  EXPECT_EQ(MidiSound, 65);
}

TEST_F(MenuScreens, OptionsClampTheirSettingsBeforeTheSlidersTakeThem) {
  struct Case {
    int fps_time, scroll_speed;
    int fps_position, scroll_position;  // sliders at y 483 and 457
    int fps_after, scroll_after;
  };
  // In the first case 150 is cut to 100, which puts the reversed slider at 0, and speed 0 is
  // raised to 2, also position 0. In the second, -5 becomes 0 and shows as 100, while speed 7 is
  // kept and shows as 5.
  for (const Case& c : {Case{150, 0, 0, 0, 100, 2}, Case{-5, 7, 100, 5, 0, 7},
                        Case{100, 2, 0, 0, 100, 2}, Case{0, 1, 100, 0, 0, 2}}) {
    SCOPED_TRACE(c.fps_time);
    qelt_host::Reset();
    FPSTime = c.fps_time;
    ScrollSpeed = c.scroll_speed;
    // No expected position is -1, so a callback that never ran fails the test.
    int fps_position = -1, scroll_position = -1;
    OnEachPass([&](int frame, DialogsSystem& set) {
      if (frame != 0) return;
      fps_position = static_cast<GP_ScrollBar&>(*set.widgets[7]).position;
      scroll_position = static_cast<GP_ScrollBar&>(*set.widgets[8]).position;
      ClickOn(*set.widgets[2]);  // cancel keeps the clamped values
    });
    EXPECT_FALSE(ProcessMenuOptions());
    EXPECT_EQ(fps_position, c.fps_position);
    EXPECT_EQ(scroll_position, c.scroll_position);
    EXPECT_EQ(FPSTime, c.fps_after);
    EXPECT_EQ(ScrollSpeed, c.scroll_after);
  }
}

TEST_F(MenuScreens, OptionsOkLetsTheHostWriteTheSlidersBack) {
  // The four positions all differ, so a slider written back to the wrong setting shows up.
  OnEachPass([&](int frame, DialogsSystem& set) {
    if (frame != 0) return;
    static_cast<GP_ScrollBar&>(*set.widgets[7]).position = 25;   // fps
    static_cast<GP_ScrollBar&>(*set.widgets[8]).position = 3;    // scroll speed
    static_cast<GP_ScrollBar&>(*set.widgets[9]).position = 11;   // sounds
    static_cast<GP_ScrollBar&>(*set.widgets[10]).position = 12;  // music
    ClickOn(*set.widgets[1]);
  });
  EXPECT_TRUE(ProcessMenuOptions());
  // Both conversions are undone on the way back: 100 - 25 gives 75, and 3 + 2 gives 5. The two
  // volumes are taken over as they are.
  EXPECT_EQ(FPSTime, 75);
  EXPECT_EQ(ScrollSpeed, 5);
  EXPECT_EQ(WarSound, 11);
  EXPECT_EQ(MidiSound, 12);
}

// --- connection type

// Widget indexes on the connection screen.
constexpr int kProtocol0 = 2;
// These are the buttons with codes 249, 250 and 246, in that order.
constexpr int kCreate = 6, kJoin = 7, kBackButton = 8;
constexpr int kAddressLabel = 9, kAddressFrame = 10, kAddressBox = 11;

// Reads the frame each protocol button shows now, which the screen's loop sets anew on every pass.
std::vector<int> ProtocolFrames(const DialogsSystem& set) {
  std::vector<int> frames;
  for (int p = 0; p < 4; ++p)
    frames.push_back(static_cast<const GP_Button&>(*set.widgets[kProtocol0 + p]).frame);
  return frames;
}

TEST_F(MenuScreens, ConnectionBuildsItsWidgetsAndReleasesThemInReverse) {
  std::vector<std::string> widgets;
  OnEachPass([&](int frame, DialogsSystem& set) {
    // The callback runs before the screen's own part of the first pass. That is why the address
    // box is still listed with flags 0x81 and button 0 with its starting frame 0.
    if (frame == 0) widgets = DescribeWidgets(set);
    // Leaving only in the third pass shows that the palette is still loaded just once.
    if (frame == 2) ClickOn(*set.widgets[kBackButton]);
  });
  EXPECT_EQ(MPL_ChooseConnection(), 246);

  const std::string gp = " Interface\\Type_connection #";
  // The first protocol button has no code in its text because its code is 0.
  EXPECT_THAT(
      widgets,
      ElementsAre("Picture 0,0 Interface\\Background_Type_Connection.bmp flags=0x81",
                  "Picture 72,222 Interface\\Background_Type_Connection_Crop.bmp flags=0x81",
                  "GP_Button 97,275" + gp + "0/2 click=MMChooseName flags=0x81",
                  "GP_Button 97,301" + gp + "3/5 code=1 click=MMChooseName flags=0x81",
                  "GP_Button 97,327" + gp + "12/14 code=2 click=MMChooseName flags=0x81",
                  "GP_Button 97,353" + gp + "15/17 code=3 click=MMChooseName flags=0x81",
                  "GP_Button 93,461" + gp + "6/7 code=249 click=MMItemChoose flags=0x81",
                  "GP_Button 238,461" + gp + "8/9 code=250 click=MMItemChoose flags=0x81",
                  "GP_Button 383,461" + gp + "10/11 code=246 click=MMItemChoose flags=0x81",
                  "GPPicture 97,402" + gp + "19 flags=0x1",
                  "GPPicture 302,402" + gp + "18 flags=0x1",
                  "InputBox 300,402 IPADDR max 64 260x20 YellowFont/WhiteFont flags=0x81"));
  // The palette has to be unloaded while the set and pictures still exist, and those then go in
  // reverse order of creation.
  EXPECT_THAT(LogFrom("LocalGP"),
              ElementsAre("LocalGP Interface\\Type_connection",
                          "SQPicture Interface\\Background_Type_Connection.bmp",
                          "SQPicture Interface\\Background_Type_Connection_Crop.bmp", "LoadFog 2",
                          "DialogsSystem 0 0", "SlowLoadPalette 2\\kilm_1.pal",
                          "SlowUnLoadPalette 2\\kilm_1.pal", "~DialogsSystem",
                          "~SQPicture Interface\\Background_Type_Connection_Crop.bmp",
                          "~SQPicture Interface\\Background_Type_Connection.bmp",
                          "~LocalGP Interface\\Type_connection"));
}

TEST_F(MenuScreens, ConnectionStartsOnProtocolZeroAndShowsTheAddressForProtocolTwo) {
  OnEachPass([&](int frame, DialogsSystem& set) {
    // Here the start value is still in place; the screen replaces it with the chosen protocol
    // after the host's part of the pass.
    if (frame == 0) {
      EXPECT_EQ(CurProtocol, 1);
    }
    if (frame == 1) {
      // Button 0 shows its chosen frame 1, the others their resting frames 5, 14 and 17.
      EXPECT_THAT(ProtocolFrames(set), ElementsAre(1, 5, 14, 17));
      EXPECT_EQ(CurProtocol, 0);
      // The hidden box loses its enabled bit too, whereas the label and frame only lose
      // visibility.
      EXPECT_EQ(set.widgets[kAddressBox]->flags, 0);
      EXPECT_EQ(set.widgets[kAddressLabel]->flags & qelt::kVisible, 0);
      EXPECT_EQ(set.widgets[kAddressFrame]->flags & qelt::kVisible, 0);
      ClickOn(*set.widgets[kProtocol0 + 2]);
    }
    if (frame == 2) {
      // The click of the previous pass has taken effect: button 0 falls back to frame 2 and button
      // 2 changes from 14 to 13.
      EXPECT_THAT(ProtocolFrames(set), ElementsAre(2, 5, 13, 17));
      EXPECT_EQ(CurProtocol, 2);
      EXPECT_EQ(set.widgets[kAddressBox]->flags, qelt::kVisible | qelt::kEnabled);
      EXPECT_NE(set.widgets[kAddressLabel]->flags & qelt::kVisible, 0);
      EXPECT_NE(set.widgets[kAddressFrame]->flags & qelt::kVisible, 0);
      ClickOn(*set.widgets[kAddressBox]);
      Type("10.0.0.7");
    }
    if (frame == 3) ClickOn(*set.widgets[kJoin]);
  });
  EXPECT_EQ(MPL_ChooseConnection(), 250);
  EXPECT_STREQ(IPADDR, "10.0.0.7");
  EXPECT_EQ(CurProtocol, 2);
  EXPECT_FALSE(TOTALEXIT);
  // Four passes have run by now, yet the fade-in belongs to the first alone.
  EXPECT_EQ(std::count(CallLog().begin(), CallLog().end(), "SlowLoadPalette 2\\kilm_1.pal"), 1);
}

TEST_F(MenuScreens, ConnectionEndsWithBackWhenTheHostEndedTheSession) {
  struct Case {
    bool host_ends;
    int chosen;  // widget index clicked at frame 3
    int result;
    bool total_exit;
    int protocol;
  };
  // In the first two cases the ended session turns a create or join click into back, sets
  // TOTALEXIT and clears the protocol. In the third the player chose back anyway, so neither
  // global is touched. The last case is the ordinary run.
  for (const Case& c :
       {Case{true, kCreate, 246, true, 0}, Case{true, kJoin, 246, true, 0},
        Case{true, kBackButton, 246, false, 3}, Case{false, kCreate, 249, false, 3}}) {
    SCOPED_TRACE(c.chosen);
    qelt_host::Reset();
    OnEachPass([&](int frame, DialogsSystem& set) {
      // Protocol 3 is picked so that a kept protocol can be told from one cleared to 0.
      if (frame == 1) ClickOn(*set.widgets[kProtocol0 + 3]);
      // The screen overwrites this 100 with 3 later in the same pass. The click comes one pass
      // afterwards, so the case passes only if the screen has remembered the mark.
      if (frame == 2 && c.host_ends) CurProtocol = 100;
      if (frame == 3) ClickOn(*set.widgets[c.chosen]);
    });
    EXPECT_EQ(MPL_ChooseConnection(), c.result);
    EXPECT_EQ(TOTALEXIT, c.total_exit);
    EXPECT_EQ(CurProtocol, c.protocol);
  }
}

}  // namespace
}  // namespace menuplug
