// The map's LW commands and elements on the library's real command path: answers from the
// in-process server, the page "25" of browser 2, clicks recorded as the pending click.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/engine.h"
#include "outside/engine_host/gp_format.h"
#include "platform/testing.h"
#include "sxpbrowser/bmp/bmp_files.h"
#include "sxpbrowser/commands/command_format.h"
#include "sxpbrowser/commands/tests/commands_fixture.h"
#include "sxpbrowser/elements/element_map.h"
#include "sxpbrowser/map/map_view.h"
#include "sxpbrowser/pages/engine_seam.h"
#include "sxpbrowser/pages/page_box.h"

namespace sxpbrowser::testing {
namespace {

using platform::testing::WriteBytes;

// Every byte as the text form's "\HH" escape, so binary blocks travel in an answer text.
std::string Escaped(const std::vector<unsigned char>& bytes) {
  std::string text;
  char escape[4];
  for (unsigned char b : bytes) {
    std::snprintf(escape, sizeof escape, "\\%02X", b);
    text += escape;
  }
  return text;
}

class MapCommandsTest : public CommandsTest {
 protected:
  MapCommandsTest() {
    g_MapView.Clear();
    std::vector<std::uint8_t> pixels(100 * 100, 1);
    std::uint8_t palette[768] = {};
    bmp::WriteBmp8("Internet\\Cash\\m_0.bmp", 100, 100, pixels.data(), palette);
    std::vector<std::uint8_t> nations(10 * 10, 255);
    bmp::WriteBmp8("Internet\\Cash\\m_nations.bmp", 10, 10, nations.data(), palette);
    WriteBytes(Cache("m.date"), "5");
    engine_host::gp::Frame frame{4, 4, std::vector<std::uint16_t>(16, 0x1234)};
    WriteBytes(Cache("ship_100.gp"), engine_host::gp::Encode({frame}));
    OpenPage();
    std::memset(&box_, 0, sizeof box_);
    box_.dialogs = engine::NewDialogSet();
  }
  ~MapCommandsTest() override {
    engine::DeleteDialogSet(box_.dialogs);
    g_MapView.Clear();
    _ExFree(g_PendingClick.text);
    g_PendingClick = PendingClick{};
  }

  bool Place(const char* name, const char* format, int x0 = 10, int y0 = 20) {
    int x1 = x0 + 99, y1 = y0 + 99;
    std::string first = name, second = format;
    char* commands[] = {first.data(), second.data()};
    return CreateMap(browser_, &box_, &x0, &y0, &x1, &y1, 2, commands, 0, nullptr, "");
  }
  bool Links(bool many, std::vector<std::string> strings) {
    std::vector<char*> texts;
    for (auto& s : strings) texts.push_back(s.data());
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    return (many ? CreateMapLinks : CreateMapLink)(browser_, &box_, &x0, &y0, &x1, &y1, 0, nullptr,
                                                   static_cast<int>(texts.size()), texts.data(),
                                                   "");
  }
  // Clicks the map box at (x, y); the pending click's text ("" for none).
  std::string Click(int x, int y) {
    SimpleDialog* view = box_.dialogs->widgets[box_.dialogs->widgets.NValues - 1];
    view->Draw(false);
    mouseX = x;
    mouseY = y;
    _ExFree(g_PendingClick.text);
    g_PendingClick = PendingClick{};
    view->on_click(view);
    return g_PendingClick.text ? g_PendingClick.text : "";
  }
  static std::vector<unsigned char> Block(std::uint32_t old_date, std::uint32_t new_date,
                                          std::uint32_t count, std::size_t entries) {
    std::vector<unsigned char> block;
    for (std::uint32_t v : {old_date, new_date, count}) {
      for (int i = 0; i < 4; ++i) block.push_back(static_cast<unsigned char>(v >> (8 * i)));
    }
    for (std::size_t i = 0; i < entries; ++i) block.insert(block.end(), {1, 0, 2, 0, 7});
    return block;
  }

  PageBox box_;
};

TEST_F(MapCommandsTest, MapLoadsOnceAndAsksForUpdates) {
  const auto requests = Server().requests.size();
  EXPECT_TRUE(Place("m", "TW|mapclick&%s&%d&%d"));
  EXPECT_TRUE(Place("m", "TW|mapclick&%s&%d&%d"));  // the same map: not loaded again
  EXPECT_EQ(Server().requests.size(), requests + 1);
  EXPECT_NE(Server().requests.back().find("mupdate"), std::string::npos);
  EXPECT_EQ(box_.dialogs->widgets.NValues, 2);
  // A map without zoom levels shows no box.
  EXPECT_FALSE(Place("nothing", "x"));
  EXPECT_EQ(box_.dialogs->widgets.NValues, 2);
}

TEST_F(MapCommandsTest, ClickRunsTheObjectLinkOrTheSpot) {
  ASSERT_TRUE(Place("m", "TW|mapclick&%s&%d&%d"));
  Answer("TW|LW_mpt&ship&0&0&5&5&0&25");
  ASSERT_EQ(g_MapView.objectCount, 1);
  // Object at nations (5, 5) = level (50, 50), drawn at screen (60, 70) in a 4 x 4 sprite. With
  // an empty link a click on it falls through to the spot.
  EXPECT_EQ(Click(61, 71), "TW|mapclick&m&5&5");
  ASSERT_TRUE(Links(false, {"0", "TW|ship&1"}));
  EXPECT_EQ(Click(61, 71), "TW|ship&1");
  EXPECT_EQ(Click(30, 40), "TW|mapclick&m&2&2");
}

TEST_F(MapCommandsTest, LinksSkipIndexesOutsideTheObjects) {
  Answer("TW|LW_mpt&ship&0&0&1&1&0&25");
  Answer("TW|LW_mpt&ship&0&0&2&2&0&25");
  Answer("TW|LW_mpt&ship&0&0&3&3&0&25");
  ASSERT_EQ(g_MapView.objectCount, 3);
  ASSERT_TRUE(Links(true, {"-1", "TW|go&%s", "a", "b", "c"}));
  EXPECT_STREQ(g_MapView.objects[0].link, "TW|go&b");
  EXPECT_STREQ(g_MapView.objects[1].link, "TW|go&c");
  EXPECT_STREQ(g_MapView.objects[2].link, "");
  ASSERT_TRUE(Links(false, {"3", "TW|far"}));
  ASSERT_TRUE(Links(false, {"2", std::string(300, 'x')}));
  EXPECT_EQ(std::strlen(g_MapView.objects[2].link), 255u);
}

TEST_F(MapCommandsTest, PointsComeInWholeTriples) {
  ASSERT_TRUE(Place("m", "x"));
  Answer("TW|LW_mpt&ship&0&0&1&1&0&25");        // seven arguments: one point
  Answer("TW|LW_mpt&ship&0&0&2&2&0&3&3&25");    // nine: still one
  Answer("TW|LW_mpt&ship&0&0&4&4&0&5&5&0&25");  // ten: two
  Answer("TW|LW_mpt&ship&0&0&6&6&0&99");        // no such page
  Answer("TW|LW_mpt&../ship&0&0&6&6&0&25");     // not a plain name
  EXPECT_EQ(g_MapView.objectCount, 4);
  Answer("TW|LW_mpclear");
  EXPECT_EQ(g_MapView.objectCount, 0);
}

// One command of many points: the sprites of the name are found once, and each point takes those
// that hold its frame (ship_100.gp has one frame), so a point of a missing frame is left out.
TEST_F(MapCommandsTest, ManyPointsOfOneCommandEachTakeTheSpritesOfTheirFrame) {
  ASSERT_TRUE(Place("m", "x"));
  engine_host::gp::Frame frame{4, 4, std::vector<std::uint16_t>(16, 0x1234)};
  WriteBytes(Cache("ship_50.gp"), engine_host::gp::Encode({frame, frame}));
  std::string command = "TW|LW_mpt&ship&1&2";
  for (int i = 0; i < 3000; ++i) command += "&" + std::to_string(i) + "&7&" + std::to_string(i % 3);
  Answer((command + "&25").c_str());
  ASSERT_EQ(g_MapView.objectCount, 2000);  // frame 2 is in no package
  EXPECT_EQ(g_MapView.objects[0].spriteCount, 2);
  EXPECT_EQ(g_MapView.objects[1].spriteCount, 1);  // frame 1: only ship_50
  EXPECT_EQ(g_MapView.objects[1].scales[0], 50);
  EXPECT_EQ(g_MapView.objects[1999].x, 2998);
  EXPECT_EQ(g_MapView.objects[1999].dy, 2);
}

TEST_F(MapCommandsTest, UpdateBlocksMustHoldWhatTheyAnnounce) {
  ASSERT_TRUE(Place("m", "x"));
  ASSERT_EQ(g_MapView.date, 5u);
  for (const auto& block : {Block(5, 6, 1, 0), Block(5, 6, 0x40000000, 1)}) {
    Answer(("TW|LW_mapdata&" + Escaped(block) + "&25").c_str());
  }
  Answer(("TW|LW_mapdata&" + Escaped({5, 0, 0}) + "&25").c_str());
  EXPECT_EQ(g_MapView.date, 5u);
  Answer(("TW|LW_mapdata&" + Escaped(Block(5, 6, 1, 1)) + "&25").c_str());
  EXPECT_EQ(g_MapView.date, 6u);
  EXPECT_EQ(g_MapView.nations[2 * 10 + 1], 7);
}

TEST_F(MapCommandsTest, MoveAndZoom) {
  ASSERT_TRUE(Place("m", "x"));
  g_MapView.viewport = {0, 0, 20, 20};
  g_MapView.SetCentre(50, 50);
  Answer("TW|LW_move&10&-5&3&25");
  EXPECT_EQ(g_MapView.centre.x, 60);
  EXPECT_EQ(g_MapView.centre.y, 45);
  EXPECT_EQ(g_MapView.level, 0);
  Answer("TW|LW_move&10&-5&99");  // no such page
  EXPECT_EQ(g_MapView.centre.x, 60);
}

// Numbers from answers and pages wrap at 32 bits like every other number a page holds, also
// beyond 64 bits.
TEST_F(MapCommandsTest, NumbersWrapLikeEveryOtherPageNumber) {
  ASSERT_TRUE(Place("m", "x"));
  g_MapView.viewport = {0, 0, 20, 20};
  g_MapView.SetCentre(50, 50);
  Answer("TW|LW_move&18446744073709551626&-4294967301&4294967296&25");  // 10, -5, 0
  EXPECT_EQ(g_MapView.centre.x, 60);
  EXPECT_EQ(g_MapView.centre.y, 45);
  EXPECT_EQ(g_MapView.level, 0);
  Answer("TW|LW_mpt&ship&4294967296&0&18446744073709551621&4294967301&0&25");  // 5, 5
  ASSERT_EQ(g_MapView.objectCount, 1);
  EXPECT_EQ(g_MapView.objects[0].x, 5);
  EXPECT_EQ(g_MapView.objects[0].y, 5);
  ASSERT_TRUE(Links(false, {"18446744073709551616", "TW|zero"}));
  EXPECT_STREQ(g_MapView.objects[0].link, "TW|zero");
  ASSERT_TRUE(Links(true, {"4294967295", "TW|go&%s", "a", "b"}));  // -1, then 0
  EXPECT_STREQ(g_MapView.objects[0].link, "TW|go&b");
}

TEST(CommandFormat, OnlyStringAndIntegerConversionsTakeValues) {
  struct Case {
    const char* format;
    const char* expected;
  } cases[] = {
      {"TW|c&%s&%d&%d", "TW|c&m&-3&40"},
      {"%-4s|%5.2d|%x", "m   |  -03|28"},
      {"%n%p%f", "%n%p%f"},             // copied, nothing taken
      {"%s %s %s %s", "m -3 40 "},      // a number for %s gives its text; missing values are empty
      {"100%% %ld %hhd", "100% 0 -3"},  // a text where a number is asked for gives 0
      {"%9999d", "%9999d"},             // widths of more than 3 digits are not conversions
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatCommand(c.format, {"m", -3, 40}, 255), c.expected) << c.format;
  }
  EXPECT_EQ(FormatCommand("%s", {std::string(400, 'a')}, 255).size(), 255u);
}

}  // namespace
}  // namespace sxpbrowser::testing
