// The stand-in host's own behaviour that the screens rely on: clicks reach the topmost usable
// widget and run its callback, boxes edit their buffers within bounds, loops end when asked.
#include "outside/qelt_host/qelt_host.h"

#include <gtest/gtest.h>

#include <cstring>

#include "host/qelt.h"
#include "platform/testing.h"

namespace {

using qelt_host::ClickAt;
using qelt_host::KeyPress;
using qelt_host::Typed;

// The host's state lives as long as the process, so it is reset on both sides of a test to keep
// hooks, queued events and the call log from reaching the next one.
class QeltHost : public ::testing::Test {
 protected:
  void SetUp() override { qelt_host::Reset(); }
  void TearDown() override { qelt_host::Reset(); }

  // One pass of the host's loop over `set` with `events`.
  static void Pass(DialogsSystem& set, std::initializer_list<qelt_host::Event> events) {
    for (const auto& event : events) qelt_host::QueueEvent(event);
    ProcessMessages();
    set.ProcessDialogs();
    set.RefreshView();
  }
};

// The buttons start at (10, 10) and (20, 20), so a click at (30, 30) falls on both, and only their
// stacking and flags decide which one gets it.
TEST_F(QeltHost, AClickRunsTheCallbackOfTheTopmostUsableWidget) {
  LocalGP package("Interface\\Main_Menu");
  DialogsSystem set(0, 0);
  GP_Button* below = set.addGP_Button(nullptr, 10, 10, package.GPID, 0, 1);
  GP_Button* above = set.addGP_Button(nullptr, 20, 20, package.GPID, 2, 3);
  for (GP_Button* button : {below, above}) button->on_click = &MMItemChoose;
  below->code = 1;
  above->code = 2;

  struct Case {
    std::uint8_t above_flags;
    int expected;
  };
  // Usable, the upper button answers 2. Visible but disabled, it still blocks the click, so
  // neither code arrives and ItemChoose stays -1. Hidden, it lets the click through to the lower
  // button, which answers 1.
  for (const Case& c :
       {Case{qelt::kVisible | qelt::kEnabled, 2}, Case{qelt::kVisible, -1}, Case{0, 1}}) {
    above->flags = c.above_flags;
    ItemChoose = -1;
    Pass(set, {ClickAt(30, 30)});
    EXPECT_EQ(ItemChoose, c.expected) << int(c.above_flags);
  }
  ItemChoose = -1;
  Pass(set, {ClickAt(5, 5)});  // nothing there
  EXPECT_EQ(ItemChoose, -1);
}

TEST_F(QeltHost, InputBoxesStayWithinTheirLengthAndTheNameBoxTakesKeysUnclicked) {
  DialogsSystem set(0, 0);
  char buffer[8] = "ab";
  InputBox* box = set.addInputBox(nullptr, 0, 0, buffer, 4, 100, 20, &WhiteFont, &YellowFont);
  Pass(set, {Typed("cdefg")});
  EXPECT_STREQ(buffer, "ab");  // not clicked, not the name box
  // With this flag the box takes typing without a click; of cdefg only c and d fit before the
  // limit of four.
  box->flags |= qelt::kNameEntry;
  Pass(set, {Typed("cdefg")});
  EXPECT_STREQ(buffer, "abcd");
  // Backspace leaves abc; the tab is below 0x20 and dropped, so only z is added.
  Pass(set, {KeyPress(platform::display::Key::kBackspace), Typed("\tz")});
  EXPECT_STREQ(buffer, "abcz");
  EXPECT_TRUE(KeyPressed);
  StdKeys();
  EXPECT_FALSE(KeyPressed);
}

TEST_F(QeltHost, DropDownsAndSlidersFollowClicks) {
  LocalGP package("Interface\\Options");
  DialogsSystem set(0, 0);
  ComboBox* box = set.addGP_ComboBox(nullptr, 100, 100, package.GPID, 0, 9, 0, &WhiteFont,
                                     &YellowFont, nullptr);
  box->AddLine("one");
  box->AddLine("two");
  GP_ScrollBar* slider =
      set.addGP_ScrollBarL(nullptr, 100, 300, 100, 50, package.GPID, 12, 260, 12, 0, 0);

  Pass(set, {ClickAt(110, 110)});
  EXPECT_TRUE(box->open);
  int line_height = WhiteFont.pixel_size + 6;
  // Two pixels into the second line: (line_height + 2) / line_height is 1, the index expected
  // below.
  Pass(set, {ClickAt(110, 100 + box->height + line_height + 2)});
  EXPECT_FALSE(box->open);
  EXPECT_EQ(box->current_line, 1);

  // The bar covers x 100 to 359. At either end the thumb would centre on or past the end of its
  // travel, so clamping gives 0 and 100.
  Pass(set, {ClickAt(100, 305)});
  EXPECT_EQ(slider->position, 0);
  Pass(set, {ClickAt(359, 305)});
  EXPECT_EQ(slider->position, 100);
}

TEST_F(QeltHost, AQuittingHostEndsEveryMenuLoop) {
  DialogsSystem set(0, 0);
  qelt_host::RequestQuit();
  EXPECT_EQ(processMainMenu_InternalLoop(&set), 255);
  EXPECT_EQ(MM_ProcessSinglePlayer_InternalLoop(&set), 5);
  EXPECT_EQ(MM_ProcessMultiPlayer_InternalLoop(&set), 5);
  EXPECT_TRUE(TOTALEXIT);
  EXPECT_EQ(CurProtocol, 100);
  // Frames count on across the loops: three loops, three frames, so none keeps running once the
  // host quits.
  EXPECT_EQ(qelt_host::Frame(), 3);
}

TEST_F(QeltHost, GopenReadsBytesAndFailsOnMissingFiles) {
  platform::testing::TempDir folder;
  platform::testing::ScopedCurrentDir in_folder(folder.path());
  EXPECT_EQ(Gopen("players.txt", "r"), nullptr);
  platform::testing::WriteBytes(folder / "Players.TXT", "a\xFF");
  GFILE* file = Gopen("players.txt", "r");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(Ggetch(file), 'a');
  // Bytes come back unsigned, which keeps 0xFF (255) apart from the -1 that marks the end.
  EXPECT_EQ(Ggetch(file), 0xFF);
  EXPECT_EQ(Ggetch(file), -1);
  Gclose(file);
}

// A .bmp file: `bits` per pixel, `height` negative for top-down rows, `rows` as stored.
std::string Bmp(int width, int height, int bits, const std::string& rows, int compression = 0) {
  auto u32 = [](std::uint32_t v) {
    return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
  };
  std::string info = u32(40) + u32(width) + u32(static_cast<std::uint32_t>(height)) +
                     std::string{1, 0, char(bits), 0} + u32(compression) + std::string(20, 0);
  // 54 is where the rows start: 14 bytes of file header and 40 of info header.
  return "BM" + u32(54 + rows.size()) + u32(0) + u32(54) + info + rows;
}

TEST_F(QeltHost, PicturesComeFromTheirBmpFilesWhenTheyRead) {
  platform::testing::TempDir folder;
  platform::testing::ScopedCurrentDir in_folder(folder.path());
  // Rows of 2 pixels: 24-bit rows are padded to 8 bytes.
  const std::string bottom_up_24 = std::string("\x01\x02\x03\x04\x05\x06\0\0", 8) +
                                   std::string("\x10\x20\x30\x40\x50\x60\0\0", 8);
  // Bytes run blue, green, red, so 10 20 30 reads as 0xFF302010; the fourth byte, 0xAA, does not
  // become the alpha.
  const std::string top_down_32 = "\x10\x20\x30\xAA\x40\x50\x60\xAA";
  struct Case {
    const char* name;
    std::string file;
    int width;
    std::uint32_t top_left;
  };
  // The wanted pixel is in the top row: stored second when bottom up, first when top down. The
  // last two, one short of a row and one marked compressed, give a picture of the screen's width;
  // their zero skips the pixel check.
  const Case cases[] = {
      {"24-bit, bottom up", Bmp(2, 2, 24, bottom_up_24), 2, 0xFF302010},
      {"32-bit, top down", Bmp(2, -1, 32, top_down_32), 2, 0xFF302010},
      {"rows missing", Bmp(2, 3, 24, bottom_up_24), qelt_host::kScreenWidth, 0},
      {"compressed", Bmp(2, 2, 24, bottom_up_24, 1), qelt_host::kScreenWidth, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::testing::WriteBytes(folder / "Interface" / "Back.bmp", c.file);
    SQPicture picture("Interface\\back.bmp");
    EXPECT_EQ(picture.width, c.width);
    if (c.top_left) {
      EXPECT_EQ(picture.pixels[0], c.top_left);
    }
  }
}

}  // namespace
