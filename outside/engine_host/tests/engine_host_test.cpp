/*
 * Drives the host through its public calls and checks what comes back: files, packed blocks,
 * pixels, widget states and records. Input takes a fixed path: InjectClick or InjectEvent queues
 * it, ProcessWindowMessages moves it into the input state, ProcessDialogs lets the widgets act on
 * it, and EndFrame drops what is left. Drawing is checked by reading the screen memory or a copy
 * of it as a framebuffer. The host's state belongs to the process and outlives a single test, so
 * the fixture resets the screen, records and frame input before each one, and counts of blocks and
 * files are compared with their value at the start.
 */
#include "outside/engine_host/engine_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "outside/engine_host/gp_format.h"
#include "platform/process.h"
#include "platform/testing.h"

namespace {

using engine_host::gp::Frame;
using platform::testing::WriteBytes;

// Each colour fills one field of an RGB565 pixel: the top five bits, the middle six and the low
// five.
constexpr std::uint16_t kRed = 0xF800;
constexpr std::uint16_t kGreen = 0x07E0;
constexpr std::uint16_t kBlue = 0x001F;

// The width is widened before the multiplication, so the product is computed as size_t and not as
// int.
Frame Solid(int width, int height, std::uint16_t colour) {
  return {width, height, std::vector<std::uint16_t>(static_cast<size_t>(width) * height, colour)};
}

// Gives each test a blank screen of 64 by 48, whose last pixel is (63, 47), and a temporary
// current folder for packages and files.
class EngineHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_host::ResetScreen(64, 48);
    // The recorders are shared by the whole process; without this a test that compares a full list
    // would also see entries of earlier tests.
    engine_host::ClearRecords();
    // Drops a click, keys or text that an earlier test left untaken. Events still waiting in the
    // queue are not touched by it.
    engine_host::EndFrame();
  }
  void TearDown() override { engine_host::ResetScreen(); }

  // Rows are RealLx pixels apart. There is no range check, so x and y must lie on the current
  // screen.
  std::uint16_t Pixel(int x, int y) { return ScreenPtr[y * RealLx + x]; }

  // Writes a package into the temporary current folder.
  void WritePackage(const std::string& name, const std::vector<Frame>& frames) {
    WriteBytes(folder_ / (name + ".gp"), engine_host::gp::Encode(frames));
  }

  // The order of these two members matters: cwd_ is built from the path of folder_, and members
  // are destroyed in reverse, so cwd_ is gone before the folder is.
  platform::testing::TempDir folder_;
  platform::testing::ScopedCurrentDir cwd_{folder_.path()};
};

// ---- R-files

TEST_F(EngineHostTest, RFilesResolveAgainstTheCurrentFolderWhateverTheCase) {
  // The name on disk differs in case and slashes from the names asked for below, so a plain open
  // on a case-sensitive system would miss it.
  WriteBytes(folder_ / "Internet/Cash/Page.zep", "#txt");
  // Taken before the first open, so that the last check holds even if something else in the
  // process has a file open.
  const long open_before = engine_host::OpenFiles();
  RFile file = RReset("internet\\cash\\PAGE.zep");
  ASSERT_NE(file, kBadRFile);
  EXPECT_EQ(RFileSize(file), 4);
  RClose(file);
  // The file is new but its folder is not: "CASH" must lead to the existing "Cash", which the read
  // by its exact path proves.
  RFile out = RRewrite("Internet\\CASH\\new.dat");
  ASSERT_NE(out, kBadRFile);
  RBlockWrite(out, "abc", 3);
  RClose(out);
  EXPECT_EQ(platform::testing::ReadBytes(folder_ / "Internet/Cash/new.dat"), "abc");
  // Failed opens, for reading and for writing, must return the bad handle and leave the count of
  // open files as it was.
  EXPECT_EQ(RReset("Internet\\Cash\\missing.zep"), kBadRFile);
  EXPECT_EQ(RRewrite("NoSuchFolder\\x.dat"), kBadRFile);
  EXPECT_EQ(engine_host::OpenFiles(), open_before);
}

// ---- compression

TEST_F(EngineHostTest, CompressRoundTripAndHostHeap) {
  const long blocks_before = engine_host::LiveBlocks();
  // Empty input, a single byte, a long run and binary data. The last string needs its length of
  // 11, because its first byte is zero and would otherwise end it.
  for (std::string data : {std::string(), std::string("x"), std::string(100000, 'z'),
                           std::string("\0\1\2\3binary\xff", 11)}) {
    unsigned char* packed = nullptr;
    int packed_length = 0;
    ASSERT_TRUE(CompressData(&packed, &packed_length,
                             reinterpret_cast<const unsigned char*>(data.data()),
                             static_cast<int>(data.size())));
    // Holds for the empty input too: it still packs to a block that can be unpacked.
    ASSERT_NE(packed, nullptr);
    unsigned char* unpacked = nullptr;
    // Starts at -1 so that a length left unwritten cannot pass for the 0 of the empty input.
    int unpacked_length = -1;
    ASSERT_TRUE(DecompressData(&unpacked, &unpacked_length, packed));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(unpacked), unpacked_length), data);
    // Freed before the next call overwrites the pointer; otherwise the block count at the end
    // would not match.
    _ExFree(unpacked);
    // The same block again, now with its length given as a limit; the exact length must be enough.
    ASSERT_TRUE(DecompressData(&unpacked, &unpacked_length, packed, packed_length));
    _ExFree(unpacked);
    _ExFree(packed);
  }
  EXPECT_EQ(engine_host::LiveBlocks(), blocks_before);
}

TEST_F(EngineHostTest, DecompressRejectsCorruptOversizedAndCutBlocks) {
  const std::string data(5000, 'q');
  unsigned char* packed = nullptr;
  int packed_length = 0;
  ASSERT_TRUE(CompressData(&packed, &packed_length,
                           reinterpret_cast<const unsigned char*>(data.data()), 5000));
  // True when the call fails and also clears its outputs. They start as a non-null pointer and 7,
  // so outputs left untouched count as a failure of the test. The block comes by value, because
  // the call wants a pointer to writable bytes.
  auto rejects = [](std::string block, int limit) {
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    int out_length = 7;
    bool ok =
        DecompressData(&out, &out_length, reinterpret_cast<unsigned char*>(block.data()), limit);
    return !ok && out == nullptr && out_length == 0;
  };
  // Copied out before the block is freed; each damaged version below starts from this copy.
  const std::string good(reinterpret_cast<char*>(packed), static_cast<size_t>(packed_length));
  _ExFree(packed);
  std::string corrupt = good;
  // Flips four bits in the middle of the block and leaves its length alone.
  corrupt[good.size() / 2] ^= 0x55;
  std::string wrong_length = good;
  wrong_length[4] = 1;  // claims another unpacked length
  std::string huge = good;
  // Only the highest byte of the length changes: 5000 becomes 0x7F001388, or 2130711432. The call
  // must refuse it.
  huge[7] = 0x7F;  // an unpacked length of about 2 GiB
  std::string bad_magic = good;
  bad_magic[0] = 'X';
  EXPECT_TRUE(rejects(corrupt, static_cast<int>(corrupt.size())));
  EXPECT_TRUE(rejects(wrong_length, static_cast<int>(good.size())));
  EXPECT_TRUE(rejects(huge, static_cast<int>(good.size())));
  EXPECT_TRUE(rejects(bad_magic, static_cast<int>(good.size())));
  EXPECT_TRUE(rejects(good, static_cast<int>(good.size()) - 1));  // cut short
  // With a limit of 5 the block ends inside its own length field, which starts at byte 4.
  EXPECT_TRUE(rejects(good, 5));
}

// ---- screen and clip window

// Sizes on either side of the screen's page rounding: each new screen is blank to its last
// pixel and can be drawn on to its last pixel, also after a drawn-on screen it replaces.
TEST_F(EngineHostTest, NewScreensAreBlankAndWholeAtEverySize) {
  // A huge page of 2 MiB holds 1048576 pixels. 1024x768 fills three quarters of one, 1024x1024
  // fills it exactly, and 1025x1024 is 1024 pixels too many and needs a second. The small 3x1 at
  // the end replaces a large screen.
  const std::pair<int, int> sizes[] = {{1, 1}, {1024, 768}, {1024, 1024}, {1025, 1024}, {3, 1}};
  for (auto [width, height] : sizes) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    engine_host::ResetScreen(width, height);
    ASSERT_EQ(RealLx, width);
    ASSERT_EQ(RealLy, height);
    const size_t pixels = static_cast<size_t>(width) * height;
    EXPECT_EQ(std::count(ScreenPtr, ScreenPtr + pixels, 0), static_cast<long>(pixels));
    // Colours the screen up to its last pixel, so that the next size replaces a screen that is no
    // longer blank.
    engine_host::ClearScreen(kRed);
    EXPECT_EQ(ScreenPtr[0], kRed);
    EXPECT_EQ(ScreenPtr[pixels - 1], kRed);
  }
}

#if defined(__SANITIZE_ADDRESS__)
// The screen's pages run on past its last pixel; the sanitizer still sees a write there.
TEST_F(EngineHostTest, DrawingPastTheScreenIsCaughtBySanitizer) {
  // This size ends 512 KiB before the end of its huge page. The memory beyond is mapped, so
  // without the sanitizer's marks the write would go unnoticed.
  engine_host::ResetScreen(1024, 768);
  EXPECT_DEATH(ScreenPtr[1024 * 768] = kRed, "use-after-poison");
}
#endif

TEST_F(EngineHostTest, ClipWindowIsClampedToTheScreenAndHonoured) {
  // Three of the four sides lie outside the screen and are pulled in; 47 is already the last row
  // and stays. Both ends of a window are inclusive, hence 63 and not 64.
  g_SetWindParam(-10, -3, 500, 47);
  int x0, y0, x1, y1;
  g_GetWindParam(&x0, &y0, &x1, &y1);
  EXPECT_EQ(x0, 0);
  EXPECT_EQ(y0, 0);
  EXPECT_EQ(x1, 63);
  EXPECT_EQ(y1, 47);

  const std::vector<std::uint16_t> picture(20 * 20, kRed);
  g_SetWindParam(10, 10, 19, 14);
  // The picture covers 5 to 24 both ways, so it reaches past the window on all sides. The pixels
  // checked are two opposite corners of the window and neighbours just outside it.
  ShowRGBBuff(picture.data(), 0, 0, 20, 20, 20, 5, 5);
  EXPECT_EQ(Pixel(10, 10), kRed);
  EXPECT_EQ(Pixel(19, 14), kRed);
  EXPECT_EQ(Pixel(9, 10), 0);
  EXPECT_EQ(Pixel(20, 14), 0);
  EXPECT_EQ(Pixel(10, 15), 0);

  // A window with a corner beyond the other draws nothing.
  g_SetWindParam(30, 30, 29, 40);
  // The picture covers 25 to 44 and so includes (30, 30), but with a right side of 29 and a left
  // side of 30 the window holds no column.
  ShowRGBBuff(picture.data(), 0, 0, 20, 20, 20, 25, 25);
  EXPECT_EQ(Pixel(30, 30), 0);
}

// ---- sprites

TEST_F(EngineHostTest, SpritePackagesLoadByNameWhateverTheCase) {
  WritePackage("Internet/pix/i_bor0", {Solid(4, 3, kRed), Solid(2, 5, kGreen)});
  const int package = GPS.PreLoadGPImage("Internet\\pix\\i_bor0");
  ASSERT_GE(package, 0);
  // Lookup goes by the name in lower case with forward slashes, so this call finds the loaded
  // package and returns the same number.
  EXPECT_EQ(GPS.PreLoadGPImage("INTERNET\\PIX\\I_BOR0"), package);
  EXPECT_TRUE(GPS.LoadGP(package));
  EXPECT_EQ(GPS.GPNFrames(package), 2);
  EXPECT_EQ(GPS.GetGPWidth(package, 1), 2);
  EXPECT_EQ(GPS.GetGPHeight(package, 1), 5);
  // Frames count from 0, so 2 is one past the end. A wrong frame or package number gives a size of
  // 0, not an error.
  EXPECT_EQ(GPS.GetGPWidth(package, 2), 0);
  EXPECT_EQ(GPS.GetGPWidth(-1, 0), 0);
  // The host keeps a package for the life of the process: each run asks for one of its own.
  static int run = 0;
  // The number keeps the name new when the test is repeated in one process; a package loaded in an
  // earlier round would make the next check fail.
  const std::string later = "GScroll" + std::to_string(run++);
  EXPECT_EQ(GPS.PreLoadGPImage(("Interface\\" + later).c_str()), -1);
  // Requests are recorded as they were spelled and before the lookup, so repeated and failed ones
  // are listed too.
  EXPECT_EQ(engine_host::PreloadRequests(),
            (std::vector<std::string>{"Internet\\pix\\i_bor0", "INTERNET\\PIX\\I_BOR0",
                                      "Interface\\" + later}));
  // A package that arrives later is found at the next call.
  WritePackage("Interface/" + later, {Solid(1, 1, kBlue)});
  // A failed load leaves no entry in the index, which is why the files are tried again here.
  EXPECT_GE(GPS.PreLoadGPImage(("Interface\\" + later).c_str()), 0);
}

TEST_F(EngineHostTest, BrokenPackagesDoNotLoad) {
  // The valid package that the first three cases damage: one byte less, one byte more, and another
  // version of its opening mark. The last two are written by hand, with lengths given because they
  // contain zero bytes.
  const std::string good = engine_host::gp::Encode({Solid(2, 2, kRed)});
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"short", good.substr(0, good.size() - 1)},
      {"long", good + "x"},
      {"magic", "GPK2" + good.substr(4)},
      {"none", std::string("GPK1\0\0", 6)},
      {"huge", std::string("GPK1\1\0\xff\xff\1\0", 10)},
  };
  for (const auto& c : cases) {
    // Each case has a file name of its own, so the message after a failure points to the damage
    // that got through.
    WriteBytes(folder_ / (std::string(c.name) + ".gp"), c.bytes);
    EXPECT_EQ(GPS.PreLoadGPImage(c.name), -1) << c.name;
  }
}

// A pipe in a package's place is not waited on, and a package file far too large is not read.
TEST_F(EngineHostTest, PipesAndHugeFilesDoNotLoadAsPackages) {
  platform::testing::MakeFifo(folder_ / "pipe.gp");
  // There is no "cached.gp", so this pipe is reached on the second try, which the loader makes
  // with ".g17".
  platform::testing::MakeFifo(folder_ / "cached.g17");
  // 1 TiB by its size, far above the loader's limit of 64 MiB, yet a sparse file needs hardly any
  // disk space.
  platform::testing::MakeSparseFile(folder_ / "huge.gp", std::uint64_t{1} << 40);
  // Opening a pipe for reading normally waits for a writer, and none comes here, so a loader that
  // opened it that way would hang.
  EXPECT_TRUE(platform::testing::EndsWithoutAWriter(folder_ / "pipe.gp", [] {
    EXPECT_EQ(GPS.PreLoadGPImage("pipe"), -1);
    EXPECT_EQ(GPS.PreLoadGPImage("huge"), -1);
  }));
  EXPECT_TRUE(platform::testing::EndsWithoutAWriter(
      folder_ / "cached.g17", [] { EXPECT_EQ(GPS.PreLoadGPImage("cached"), -1); }));
}

TEST_F(EngineHostTest, SpritesDrawTheirOpaquePixelsAndHitOnlyThere) {
  Frame frame = Solid(3, 2, kGreen);
  // The top-left pixel becomes the one hole in the sprite, used below for both drawing and hit
  // testing.
  frame.pixels[0] = engine::kTransparent;
  WritePackage("spr", {frame});
  const int package = GPS.PreLoadGPImage("spr");
  // Puts a colour under the hole before drawing; on a blank screen a hole drawn as 0 would look
  // the same as one left alone.
  ScreenPtr[5 * RealLx + 5] = kBlue;
  GPS.ShowGP(5, 5, package, 0, 0);
  EXPECT_EQ(Pixel(5, 5), kBlue);  // transparent: what was there stays
  EXPECT_EQ(Pixel(6, 5), kGreen);
  EXPECT_EQ(Pixel(7, 6), kGreen);
  // The sprite is 3 wide and starts at 5, so 8 is the first column to its right.
  EXPECT_EQ(Pixel(8, 6), 0);
  EXPECT_FALSE(GPS.CheckGP_Inside(package, 0, 0, 0));
  EXPECT_TRUE(GPS.CheckGP_Inside(package, 0, 2, 1));
  // Hit positions count from the sprite's own corner: with a width of 3 the last column is 2.
  EXPECT_FALSE(GPS.CheckGP_Inside(package, 0, 3, 1));
  // The package has one frame, so frame 1 does not exist and cannot be hit.
  EXPECT_FALSE(GPS.CheckGP_Inside(package, 1, 1, 1));
}

// Page coordinates may be anything: sprites, boxes and widgets at the ends of the number range
// draw what is on screen and never overflow (the sanitizer build aborts on signed overflow).
TEST_F(EngineHostTest, HugeCoordinatesDrawWithoutOverflow) {
  WritePackage("spr", {Solid(3, 2, kGreen), Solid(1, 1, kBlue)});
  const int package = GPS.PreLoadGPImage("spr");
  const int corners[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  // The lowest int is written as a subtraction because 2147483648 does not fit an int literal.
  constexpr int kMax = 2147483647, kMin = -2147483647 - 1;
  // The whole range, a very wide strip, a single point at either end, and a rectangle whose right
  // side lies left of its left side.
  const int rects[][4] = {
      {kMin, kMin, kMax, kMax}, {-2000000000, 0, 2000000000, 10}, {kMax, kMax, kMax, kMax},
      {kMin, kMin, kMin, kMin}, {kMax - 1, 0, kMin, 10},
  };
  // The tiling must skip ahead instead of walking from kMin. For a fill 3 wide and a clip window
  // from 0 it adds 2147483648 / 3 * 3 - 3 = 2147483643, so the first tile starts at -5.
  DrawFilledRect3(kMin, kMin, kMax, kMax, corners, package, 0, 0);
  EXPECT_EQ(Pixel(5, 5), kGreen);  // the fill covers the screen; its edges lie far outside
  for (const auto& r : rects) {
    DrawFilledRect3(r[0], r[1], r[2], r[3], corners, package, 0, 0);
    GPS.ShowGP(r[0], r[1], package, 0, 0);
    // A fresh set for each rectangle, so a pass handles only the widgets placed at these
    // coordinates.
    DialogsSystem set;
    set.addGP_Button(nullptr, r[0], r[1], package, 0, 1);
    set.addTextButton(nullptr, r[2], r[3], "text", &YellowFont, &YellowFont, &YellowFont, 0);
    set.addCustomBox(r[0], r[1], r[2], r[3], nullptr);
    set.ProcessDialogs();
  }
}

// ---- fonts

TEST_F(EngineHostTest, FontsMeasureByCharacterCount) {
  // The width of one letter serves as the unit for the checks below, which therefore do not depend
  // on the font's actual size.
  const int one = GetRLCStrWidth("W", &YellowFont);
  ASSERT_GT(one, 0);
  EXPECT_EQ(GetRLCStrWidth("Hello, world", &YellowFont), 12 * one);
  EXPECT_EQ(GetRLCStrWidth("", &YellowFont), 0);
  // "é" in UTF-8 is one character of two bytes; a lone 0xE9 byte is one character too.
  int length = 0;
  // The last argument receives the number of bytes used, here 2 for one character. The "x" is no
  // hexadecimal digit, so it ends the escape before it and is a character of its own.
  EXPECT_EQ(GetRLCWidthUNICODE(&YellowFont, "\xc3\xa9x", &length), one);
  EXPECT_EQ(length, 2);
  EXPECT_EQ(GetRLCWidthUNICODE(&YellowFont, "\xe9x", &length), one);
  EXPECT_EQ(length, 1);
  EXPECT_EQ(GetRLCWidthUNICODE(&YellowFont, "", &length), 0);
  // The length was 1 after the call before, so this also shows that an empty text writes a 0.
  EXPECT_EQ(length, 0);
  // The height belongs to the font and not to the letter: one with a tail measures the same as a
  // capital.
  EXPECT_EQ(GetRLCHeight(&YellowFont, 'y'), GetRLCHeight(&YellowFont, 'W'));
  EXPECT_LT(GetRLCHeight(&SmallYellowFont, 'W'), GetRLCHeight(&BigYellowFont, 'W'));
  EXPECT_LT(GetRLCStrWidth("W", &SmallYellowFont), GetRLCStrWidth("W", &BigYellowFont));
  RLCFont cleared{};
  EXPECT_EQ(GetRLCStrWidth("ab", &cleared), 2 * one);  // a cleared font is the 12-pixel one
}

TEST_F(EngineHostTest, ShowStringDrawsInTheFontColourInsideTheClip) {
  g_SetWindParam(0, 0, 20, 47);
  ShowString(2, 2, "MMMMMMMMMM", &BlackFont);
  // Black ink could not be told from a blank screen, so the text is drawn on white and any other
  // colour counts as ink.
  engine_host::ClearScreen(0xFFFF);
  ShowString(2, 2, "MMMMMMMMMM", &BlackFont);
  // Without this the test would also pass if the text drew nothing at all.
  bool inked_inside = false;
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x) {
      if (Pixel(x, y) == 0xFFFF) continue;
      EXPECT_LE(x, 20);
      inked_inside = true;
    }
  }
  EXPECT_TRUE(inked_inside);
}

TEST_F(EngineHostTest, TextsUnderAClipWindowInkExactlyWhatTheWholeTextInksThere) {
  // A text with a shadow, crossing each edge of the window or lying wholly outside it: the
  // pixels inside are those of the text drawn on the open screen, and none outside change.
  struct Case {
    int x, y;
  } cases[] = {{-30, 10}, {50, 10}, {10, -9}, {10, 40}, {-500, 10}, {10, 300}, {12, 12}};
  // The sides are inclusive, as the comparison below has them. The window stays clear of all four
  // screen edges, so each side has pixels beyond it to check.
  const int x0 = 8, y0 = 6, x1 = 40, y1 = 30;
  for (const Case& c : cases) {
    engine_host::ClearScreen(0x1234);
    g_SetWindParam(0, 0, 63, 47);
    ShowString(c.x, c.y, "MgjW\xc3\xa9 clipped text", &WhiteFont);
    // A copy, because the clipped drawing goes to the same screen memory.
    const std::vector<std::uint16_t> whole(ScreenPtr, ScreenPtr + 64 * 48);
    engine_host::ClearScreen(0x1234);
    g_SetWindParam(x0, y0, x1, y1);
    ShowString(c.x, c.y, "MgjW\xc3\xa9 clipped text", &WhiteFont);
    for (int y = 0; y < 48; ++y) {
      for (int x = 0; x < 64; ++x) {
        const bool inside = x >= x0 && x <= x1 && y >= y0 && y <= y1;
        // An assertion and not an expectation: it stops at the first wrong pixel instead of
        // reporting up to 3072 of them.
        ASSERT_EQ(Pixel(x, y), inside ? whole[y * 64 + x] : 0x1234)
            << "text at " << c.x << "," << c.y << ", pixel " << x << "," << y;
      }
    }
  }
}

// ---- dialog kit

bool clicked_flag = false;
// Kept outside the test because the widgets call a plain function, which has no access to a test's
// own variables.
SimpleDialog* clicked_widget = nullptr;
// Notes which widget ran and takes the click with UnPress, so that neither a widget underneath nor
// a second pass acts on it again.
bool RecordClick(SimpleDialog* widget) {
  clicked_flag = true;
  clicked_widget = widget;
  UnPress();
  return false;
}

TEST_F(EngineHostTest, InjectedClickRunsTheTopmostCallbackInsideProcessDialogs) {
  DialogsSystem set;
  TextButton* below =
      set.addTextButton(nullptr, 10, 10, "below", &YellowFont, &WhiteFont, &RedFont, 0);
  // Same place as the first button but added later, and so on top of it.
  TextButton* above =
      set.addTextButton(nullptr, 10, 10, "above", &YellowFont, &WhiteFont, &RedFont, 0);
  below->on_click = RecordClick;
  above->on_click = RecordClick;
  above->user_param = &set;
  clicked_flag = false;

  // Only queues the events. The pump then moves them into the input state, and the callbacks wait
  // for ProcessDialogs; the flag is checked after each step.
  engine_host::InjectClick(12, 12);
  EXPECT_FALSE(clicked_flag);  // nothing runs before the pump and the dialogs
  ProcessWindowMessages();
  EXPECT_FALSE(clicked_flag);
  set.ProcessDialogs();
  EXPECT_TRUE(clicked_flag);
  EXPECT_EQ(clicked_widget, above);
  EXPECT_EQ(mouseX, 12);

  // The click was taken: a second pass runs nothing.
  clicked_flag = false;
  // There was no EndFrame in between, so it is the callback's UnPress that keeps this pass from
  // running anything.
  set.ProcessDialogs();
  EXPECT_FALSE(clicked_flag);
}

TEST_F(EngineHostTest, HiddenDisabledAndClippedWidgetsTakeNoClick) {
  DialogsSystem set;
  TextButton* button =
      set.addTextButton(nullptr, 30, 30, "x", &YellowFont, &YellowFont, &YellowFont, 0);
  button->on_click = RecordClick;
  struct Case {
    const char* what;
    std::uint8_t flags;
    bool clipped;
    bool runs;
  } cases[] = {
      {"visible and enabled", engine::kVisible | engine::kEnabled, false, true},
      {"hidden", engine::kEnabled, false, false},
      {"disabled", engine::kVisible, false, false},
      {"outside the clip window", engine::kVisible | engine::kEnabled, true, false},
  };
  for (const auto& c : cases) {
    button->flags = c.flags;
    // A right side of 20 leaves the button, which starts at 30, wholly outside the window; 63
    // opens the full width again for the other cases.
    g_SetWindParam(0, 0, c.clipped ? 20 : 63, 47);
    clicked_flag = false;
    engine_host::InjectClick(31, 31);
    ProcessWindowMessages();
    set.ProcessDialogs();
    // A click that no widget takes stays set. Without this it would still be there in the next
    // case.
    engine_host::EndFrame();
    EXPECT_EQ(clicked_flag, c.runs) << c.what;
  }
}

TEST_F(EngineHostTest, ClipperInTheSetLimitsWhereLaterWidgetsAreHit) {
  DialogsSystem set;
  // It must come before the button, since a clipper acts on the widgets added after it.
  set.addClipper(0, 0, 20, 47);
  TextButton* button =
      set.addTextButton(nullptr, 18, 30, "long text", &YellowFont, &YellowFont, &YellowFont, 0);
  button->on_click = RecordClick;
  clicked_flag = false;
  engine_host::InjectClick(button->x1 - 1, 31);  // on the button, beyond the clipper
  ProcessWindowMessages();
  set.ProcessDialogs();
  EXPECT_FALSE(clicked_flag);
  // The first click was not taken and has to go before the second one is tried.
  engine_host::EndFrame();
  // Column 19 lies in the button, which starts at 18, and also within the clipper, which ends at
  // 20.
  engine_host::InjectClick(19, 31);
  ProcessWindowMessages();
  set.ProcessDialogs();
  EXPECT_TRUE(clicked_flag);
}

TEST_F(EngineHostTest, WidgetsReactToClicksAndKeys) {
  DialogsSystem set;
  char buffer[8] = "ab";
  InputBox* input = set.addInputBox(nullptr, 0, 0, buffer, 5, 40, 14, &YellowFont, &WhiteFont);
  // The two boxes share group 1, so choosing one clears the other; the third has group 0 and
  // changes alone.
  CheckBox* radio_a =
      set.addGP_CheckBox(nullptr, 0, 20, "a", &YellowFont, &WhiteFont, 1, true, -1, 0, 1, 2);
  CheckBox* radio_b =
      set.addGP_CheckBox(nullptr, 30, 20, "b", &YellowFont, &WhiteFont, 1, false, -1, 0, 1, 2);
  CheckBox* sort =
      set.addGP_CheckBox(nullptr, 0, 34, "s", &YellowFont, &WhiteFont, 0, false, -1, 0, 1, 2);
  sort->three_state = 1;
  // One full frame of input. The closing EndFrame keeps each click from being seen by the next
  // one.
  auto click = [&](int x, int y) {
    engine_host::InjectClick(x, y);
    ProcessWindowMessages();
    set.ProcessDialogs();
    engine_host::EndFrame();
  };

  // Text goes to the box that has the focus, so the click has to come before the typing.
  click(5, 5);
  EXPECT_TRUE(input->flags & engine::kFocused);
  platform::display::Event text;
  text.kind = platform::display::EventKind::Text;
  text.text = "cdefg";
  engine_host::InjectEvent(text);
  ProcessWindowMessages();
  set.ProcessDialogs();
  // The buffer held 2 characters and the limit is 5, so "cde" fits and "fg" is dropped.
  EXPECT_STREQ(buffer, "abcde");  // at most 5 characters
  platform::display::Event back;
  back.kind = platform::display::EventKind::KeyDown;
  back.key = platform::display::Key::kBackspace;
  engine_host::InjectEvent(back);
  ProcessWindowMessages();
  set.ProcessDialogs();
  EXPECT_STREQ(buffer, "abcd");

  click(radio_b->x + 2, radio_b->y + 2);
  EXPECT_EQ(radio_a->state, 0);
  EXPECT_EQ(radio_b->state, 1);
  // Starting from 0, each click moves a box with three states one step on, and the third brings it
  // back to 0.
  for (int expected : {1, 2, 0}) {
    click(sort->x + 2, sort->y + 2);
    EXPECT_EQ(sort->state, expected);
  }
}

int drawn_lines = 0;
int selected_drawn = -1;
// Counts the lines drawn and notes the one drawn as selected, which is state 2. The user value is
// a mere number in a pointer's place; it is compared and not followed.
void DrawLine(int, int, int, int, int line, int state, void* user) {
  ++drawn_lines;
  if (state == 2) selected_drawn = line;
  EXPECT_EQ(user, reinterpret_cast<void*>(7));
}

TEST_F(EngineHostTest, ComplexBoxDrawsItsLinesAndSelectsByClick) {
  DialogsSystem set;
  // Room for 4 lines, each 10 pixels high.
  ComplexBox* list = set.addComplexBox(0, 0, 4, 10, DrawLine, -1, 0);
  VScrollBar* bar = set.addNewGP_VScrollBar(nullptr, 50, 0, 40, 0, 0, -1, 0);
  list->scroll_bar = bar;
  list->line_count = 10;
  list->user_param = reinterpret_cast<void*>(7);
  bar->position = 3;
  engine_host::InjectClick(5, 25);  // the third visible line
  ProcessWindowMessages();
  drawn_lines = 0;
  set.ProcessDialogs();
  EXPECT_EQ(drawn_lines, 4);
  // With 10 lines and 4 visible, the first visible line can be at most 10 - 4 = 6.
  EXPECT_EQ(bar->max_value, 6);
  EXPECT_EQ(list->selected, 5);
  drawn_lines = 0;
  // The click is handled in the first pass; this one shows that the choice lasts and is drawn.
  set.ProcessDialogs();
  EXPECT_EQ(selected_drawn, 5);
}

TEST_F(EngineHostTest, ComboBoxOpensAndChoosesALine) {
  DialogsSystem set;
  ComboBox* combo =
      set.addGP_ComboBoxDLX(nullptr, 0, 0, 50, -1, 0, 9, 0, &YellowFont, &WhiteFont, "");
  combo->AddLine("one");
  combo->AddLine("two");
  EXPECT_EQ(combo->line_count, 2);
  auto click = [&](int x, int y) {
    engine_host::InjectClick(x, y);
    ProcessWindowMessages();
    set.ProcessDialogs();
    engine_host::EndFrame();
  };
  click(5, 5);
  EXPECT_TRUE(combo->open);
  // The open list starts one pixel below the box. One line height further down, plus 2, lies
  // within its second line, which is number 1.
  click(5, combo->y1 + 1 + combo->line_height + 2);  // the second line of the list
  EXPECT_FALSE(combo->open);
  EXPECT_EQ(combo->current_line, 1);
  combo->Clear();
  EXPECT_EQ(combo->line_count, 0);
  // After Clear no line is chosen, and that is -1, since 0 would name a first line.
  EXPECT_EQ(combo->current_line, -1);
}

TEST_F(EngineHostTest, ComboBoxTakesItsLinesFromATextWithBars) {
  DialogsSystem set;
  ComboBox* listed =
      set.addGP_ComboBoxDLX(nullptr, 0, 0, 50, -1, 0, 9, 0, &YellowFont, &WhiteFont, "Any|<5||x");
  // Three bars make four lines. The two bars side by side give an empty line, which counts and
  // keeps its place.
  ASSERT_EQ(listed->line_count, 4);
  EXPECT_STREQ(listed->lines[1], "<5");
  EXPECT_STREQ(listed->lines[2], "");
  EXPECT_EQ(listed->current_line, 0);
  ComboBox* plain =
      set.addGP_ComboBoxDLX(nullptr, 0, 0, 50, -1, 0, 9, 0, &YellowFont, &WhiteFont, "choose");
  // A text without a bar is no list: it adds no lines and chooses none.
  EXPECT_EQ(plain->line_count, 0);
  EXPECT_EQ(plain->current_line, -1);
}

TEST_F(EngineHostTest, WidgetsFreeTheirHostHeapTexts) {
  const long before = engine_host::LiveBlocks();
  {
    DialogsSystem set;
    TextButton* button =
        set.addTextButton(nullptr, 0, 0, "t", &YellowFont, &YellowFont, &YellowFont, 0);
    // The set takes over texts put into these fields and frees them with the widget, so they must
    // come from the host heap.
    button->text = static_cast<char*>(_ExMalloc(8));
    button->hint = static_cast<char*>(_ExMalloc(8));
    EXPECT_EQ(engine_host::LiveBlocks(), before + 2);
    // Both blocks go here. The set's destructor runs after it at the end of the scope, and the
    // final count shows that nothing was freed twice.
    set.CloseDialogs();
    EXPECT_EQ(set.widgets.NValues, 0);
  }
  EXPECT_EQ(engine_host::LiveBlocks(), before);
}

TEST_F(EngineHostTest, DialogSetScreenshotHasTheExpectedPixels) {
  // Packages stay loaded for the process's life: this one has a name of its own.
  WritePackage("Internet/pix/shot", {Solid(4, 4, kRed), Solid(4, 4, kGreen), Solid(6, 3, kBlue)});
  const int package = GPS.PreLoadGPImage("Internet\\pix\\shot");
  DialogsSystem set;
  // The frames go round from the top-left corner, so corners get frame 0, which is red, and sides
  // get frame 1, which is green.
  const int frames[8] = {0, 1, 0, 1, 0, 1, 0, 1};
  set.addCustomBorder(2, 2, 41, 31, package, frames, frames, -1, -1);
  // The picture is 6 by 3, so it ends at (55, 42); the checks below read that pixel and the one
  // diagonally past it.
  set.addGPPicture(nullptr, 50, 40, package, 2);
  Canvas* canvas = set.AddCanvas(10, 10, 20, 20);
  // Canvas coordinates count from the canvas's own corner: this line runs along screen row 10 from
  // column 10.
  canvas->AddLine(0, 0, 10, 0, 215);  // palette 215: full white
  set.addTextButton(nullptr, 8, 16, "MM", &WhiteFont, &WhiteFont, &WhiteFont, 0);
  set.ProcessDialogs();

  const platform::display::Framebuffer shot = engine_host::ScreenFrame();
  using platform::display::Rgb;
  EXPECT_EQ(shot.Get(2, 2), Rgb(255, 0, 0));        // top-left corner frame
  EXPECT_EQ(shot.Get(41, 31), Rgb(255, 0, 0));      // bottom-right corner frame
  EXPECT_EQ(shot.Get(20, 2), Rgb(0, 255, 0));       // top edge
  EXPECT_EQ(shot.Get(35, 25), Rgb(0, 0, 0));        // the inside stays
  EXPECT_EQ(shot.Get(55, 42), Rgb(0, 0, 255));      // the picture
  EXPECT_EQ(shot.Get(56, 43), Rgb(0, 0, 0));        // beyond the picture
  EXPECT_EQ(shot.Get(15, 10), Rgb(255, 255, 255));  // the canvas line
  // Counts lit pixels instead of comparing a shape, so the check does not depend on the exact look
  // of the letters.
  int text_pixels = 0;
  for (int y = 16; y < 16 + GetRLCHeight(&WhiteFont, 'M'); ++y) {
    for (int x = 8; x < 8 + GetRLCStrWidth("MM", &WhiteFont); ++x)
      text_pixels += shot.Get(x, y) != 0;
  }
  EXPECT_GT(text_pixels, 10);

  platform::testing::TempDir out;
  ASSERT_TRUE(platform::display::SavePng(shot, out / "set.png"));
  // Reads one pixel back from the file, with red and green at 0 and blue full, so swapped channels
  // would show.
  EXPECT_EQ(platform::display::LoadPng(out / "set.png").value().Get(55, 42), Rgb(0, 0, 255));
}

// Table rows come in the special black font and drop-down boxes with the page's text offset of
// 24 in a box about 20 high: on the host's near-black background both must still be readable.
// The picture is kept beside the test program for a look: engine_host_legibility.png.
TEST_F(EngineHostTest, TableRowsAndDropDownTextsAreLegible) {
  // The table and the drop-down need more room than the fixture's screen; TearDown resets the
  // size.
  engine_host::ResetScreen(240, 120);
  engine_host::ClearScreen(0x18E3);  // the engine's own background
  DialogsSystem set;
  ComplexBox* table = set.addComplexBox(
      10, 10, 3, 20,
      [](int x, int y, int, int, int line, int, void*) {
        const std::string text = "Row " + std::to_string(line);
        ShowString(x + 6, y + 3, text.c_str(), &SpecialBlackFont);
      },
      -1, 0);
  table->line_count = 3;
  ComboBox* combo =
      set.addGP_ComboBoxDLX(nullptr, 10, 80, 120, -1, 0, 4, 0, &YellowFont, &YellowFont, "none");
  // Taken as it is, an offset of 24 would place the text below a box about 20 high.
  combo->text_y = 24;
  combo->AddLine("Choice");
  combo->current_line = 0;
  set.ProcessDialogs();

  const platform::display::Framebuffer shot = engine_host::ScreenFrame();
  // A plain sum of the three channels, from 0 for black to 765 for white.
  auto luminance = [&](int x, int y) {
    const platform::display::Pixel p = shot.Get(x, y);
    return (p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF);
  };
  // Counts the pixels that pass the test; both corners are included.
  auto count = [&](int x0, int y0, int x1, int y1, auto test) {
    int n = 0;
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) n += test(x, y) ? 1 : 0;
    }
    return n;
  };
  // Dark text on a light backing in the first row.
  EXPECT_GT(count(10, 10, 109, 29, [&](int x, int y) { return luminance(x, y) < 150; }), 10);
  // The background sums to about 77 and so counts as dark by itself. This check is the one that
  // proves a light backing: more than 500 of the 2000 pixels in the first row must be bright.
  EXPECT_GT(count(10, 10, 109, 29, [&](int x, int y) { return luminance(x, y) > 500; }), 500);
  // The drop-down's text (yellow) inside its box, nothing of it below.
  auto yellow = [&](int x, int y) {
    const platform::display::Pixel p = shot.Get(x, y);
    return (p >> 16 & 0xFF) > 150 && (p >> 8 & 0xFF) > 150 && (p & 0xFF) < 100;
  };
  EXPECT_GT(count(combo->x, combo->y, combo->x1, combo->y1, yellow), 10);
  // Searches from just below the box down to the last screen row, 119.
  EXPECT_EQ(count(combo->x, combo->y1 + 1, combo->x1, 119, yellow), 0);

  ASSERT_TRUE(platform::display::SavePng(
      shot, platform::process::OwnFolder() / "engine_host_legibility.png"));
}

TEST_F(EngineHostTest, RecordersKeepWhatTheyWereGiven) {
  SetCurPtr(16);
  EXPECT_EQ(engine_host::Cursor(), 16);
  // Arrays and not literals, because the calls take pointers to writable characters.
  char name[] = "TW|game1";
  PlayRecfile(name);
  // The zero byte in the middle must survive, so the expected string below is also built with its
  // length.
  char block[] = {'a', '\0', 'b'};
  SetExComm(block, 3);
  // The call returns, and the record joins file, line and condition with colons.
  SmartAssert("classengine\\dynarray", 92, "pos>=0&&pos<NValues");
  EXPECT_EQ(engine_host::PlayedRecfiles(), std::vector<std::string>{"TW|game1"});
  EXPECT_EQ(engine_host::ExComms(), std::vector<std::string>{std::string("a\0b", 3)});
  EXPECT_EQ(engine_host::Assertions(),
            std::vector<std::string>{"classengine\\dynarray:92:pos>=0&&pos<NValues"});
  GameInProgress = true;
  EXPECT_TRUE(GameInProgress);
  // Put back, because the flag is shared with the tests that run later in this process.
  GameInProgress = false;
}

}  // namespace
