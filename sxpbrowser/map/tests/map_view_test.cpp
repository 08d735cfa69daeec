// The map view on a cache folder made by the test: levels, position, labels, update blocks,
// tinting and map objects.
#include "sxpbrowser/map/map_view.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/engine.h"
#include "outside/engine_host/engine_host.h"
#include "outside/engine_host/gp_format.h"
#include "platform/testing.h"
#include "sxpbrowser/bmp/bmp_files.h"
#include "sxpbrowser/elements/element_nfont.h"
#include "sxpbrowser/pages/neighbour_recorder.h"
#include "sxpbrowser/pages/zep_page.h"
#include "sxpbrowser/tests/scoped_game_folder.h"

namespace sxpbrowser {
namespace {

namespace fs = std::filesystem;
using platform::testing::ReadBytes;
using platform::testing::WriteBytes;

class MapViewTest : public ::testing::Test {
 protected:
  MapViewTest() : cwd_(dir_.path()) {
    fs::create_directories(dir_ / "Internet" / "Cash");
    std::memset(&browser_, 0, sizeof browser_);
    g_MapView.Clear();
    RecordedNeighbourCalls().commands.clear();
    engine_host::ResetScreen(640, 480);
  }
  ~MapViewTest() override { g_MapView.Clear(); }

  // An 8-bit picture of one colour index, with palette entry `index` = (blue, green, red).
  void Picture(const std::string& name, int width, int height, std::uint8_t index = 1,
               std::array<std::uint8_t, 3> bgr = {0, 0, 0}) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height, index);
    // The writer takes red, green, blue; the reader hands back blue, green, red.
    std::uint8_t palette[768] = {};
    palette[index * 3] = bgr[2];
    palette[index * 3 + 1] = bgr[1];
    palette[index * 3 + 2] = bgr[0];
    ASSERT_TRUE(
        bmp::WriteBmp8(("Internet\\Cash\\" + name).c_str(), width, height, pixels.data(), palette));
  }
  // A nations map from rows of characters: '.' no nation, a digit that nation.
  void Nations(const std::vector<std::string>& rows) {
    const int width = static_cast<int>(rows[0].size());
    std::vector<std::uint8_t> pixels;
    for (const auto& row : rows) {
      for (char c : row) pixels.push_back(c == '.' ? 255 : static_cast<std::uint8_t>(c - '0'));
    }
    std::uint8_t palette[768] = {};
    ASSERT_TRUE(bmp::WriteBmp8("Internet\\Cash\\m_nations.bmp", width,
                               static_cast<int>(rows.size()), pixels.data(), palette));
  }
  void Cache(const std::string& name, const std::string& bytes) {
    WriteBytes(dir_ / "Internet" / "Cash" / name, bytes);
  }
  void Load() {
    g_MapView.SetName("m");
    g_MapView.Load(&browser_);
  }
  static std::vector<unsigned char> Block(std::uint32_t old_date, std::uint32_t new_date,
                                          std::vector<std::array<int, 3>> entries) {
    std::vector<unsigned char> block;
    auto u32 = [&](std::uint32_t v) {
      for (int i = 0; i < 4; ++i) block.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    u32(old_date);
    u32(new_date);
    u32(static_cast<std::uint32_t>(entries.size()));
    for (const auto& [x, y, nation] : entries) {
      block.insert(block.end(), {static_cast<unsigned char>(x), static_cast<unsigned char>(x >> 8),
                                 static_cast<unsigned char>(y), static_cast<unsigned char>(y >> 8),
                                 static_cast<unsigned char>(nation)});
    }
    return block;
  }

  platform::testing::TempDir dir_;
  sxpbrowser::testing::ScopedGameFolder cwd_;
  Browser browser_;
};

TEST_F(MapViewTest, LevelsInFileOrderTheLastIsTheBase) {
  Picture("m_0.bmp", 400, 300);
  Picture("m_2.bmp", 800, 600);
  Load();
  ASSERT_EQ(g_MapView.levelCount, 2);
  EXPECT_EQ(g_MapView.levels[0].fileNumber, 0);
  EXPECT_EQ(g_MapView.levels[1].fileNumber, 2);
  EXPECT_EQ(g_MapView.levels[1].width, 800);
  // No nations map, no date file: nothing to tint, no update asked for.
  EXPECT_EQ(g_MapView.nations, nullptr);
  EXPECT_TRUE(RecordedNeighbourCalls().commands.empty());
}

TEST_F(MapViewTest, PositionIsClampedToTheShownLevel) {
  Picture("m_0.bmp", 400, 300);
  Picture("m_2.bmp", 800, 600);
  Load();
  g_MapView.viewport = {0, 0, 200, 100};
  struct Case {
    MapPoint centre;
    MapPoint scroll, centre_after;
  } cases[] = {
      {{400, 300}, {100, 100}, {400, 300}},
      {{0, 0}, {0, 0}, {200, 100}},
      {{800, 600}, {200, 200}, {600, 500}},
  };
  for (const Case& c : cases) {
    g_MapView.SetCentre(c.centre.x, c.centre.y);
    EXPECT_EQ(g_MapView.scroll.x, c.scroll.x);
    EXPECT_EQ(g_MapView.scroll.y, c.scroll.y);
    EXPECT_EQ(g_MapView.centre.x, c.centre_after.x);
    EXPECT_EQ(g_MapView.centre.y, c.centre_after.y);
  }
  // A viewport wider than the level: the level fills only its own width.
  g_MapView.viewport = {0, 0, 500, 100};
  g_MapView.SetCentre(400, 300);
  EXPECT_EQ(g_MapView.scroll.x, 0);
  EXPECT_EQ(g_MapView.visible.x, 400);
  // Zoom is clamped to the levels there are.
  g_MapView.Zoom(5);
  EXPECT_EQ(g_MapView.level, 1);
}

TEST_F(MapViewTest, LabelsSitInTheLongestRunOfEightRows) {
  Picture("m_0.bmp", 16, 12);
  Nations({
      "................",
      "..1111111.......",
      "..1111111..22222",
      "..1111111..22222",
      "..1111111..22222",
      "..1111111..22222",
      "..1111111..22222",
      "..1111111..22222",
      "..1111111..2222.",
      "..1111111.......",
      "................",
      "................",
  });
  Load();
  EXPECT_EQ(g_MapView.hasLabel[1], 1);
  EXPECT_EQ(g_MapView.labelX[1], 5);  // columns 2 to 8
  EXPECT_EQ(g_MapView.labelY[1], 1 + 4);
  // Nation 2 holds seven rows only; nation 255 never gets a label.
  EXPECT_EQ(g_MapView.hasLabel[2], 0);
  EXPECT_EQ(g_MapView.hasLabel[255], 0);
}

TEST_F(MapViewTest, UpdateBlocksFollowTheDate) {
  Picture("m_0.bmp", 8, 8);
  Nations(std::vector<std::string>(8, "........"));
  Cache("m.date", "5\n");
  Load();
  EXPECT_EQ(g_MapView.date, 5u);
  EXPECT_EQ(RecordedNeighbourCalls().commands, std::vector<std::string>{"TW|mupdate&m\\00&5\\00"});
  g_MapView.viewport = {0, 0, 8, 8};
  g_MapView.Draw();
  ASSERT_NE(g_MapView.levels[0].image, nullptr);

  const auto block = Block(5, 9, {{3, 4, 7}, {8, 0, 1}});  // x 8 is outside: skipped
  g_MapView.ApplyUpdate(block.data());
  EXPECT_EQ(g_MapView.nations[4 * 8 + 3], 7);
  EXPECT_EQ(g_MapView.nations[0], 255);
  EXPECT_EQ(g_MapView.date, 9u);
  EXPECT_EQ(ReadBytes(dir_ / "Internet" / "Cash" / "m.date"), "9");
  EXPECT_EQ(g_MapView.levels[0].image, nullptr);  // built again at the next draw
  // The nations map on disk holds the change.
  bmp::BmpHeader header{};
  std::uint8_t* saved = nullptr;
  ASSERT_TRUE(bmp::ReadBmp8("Internet\\Cash\\m_nations.bmp", &header, &saved));
  EXPECT_EQ(saved[4 * 8 + 3], 7);
  _ExFree(saved);

  // The same block again: its old date is no longer the map's.
  const auto again = Block(5, 11, {{0, 0, 2}});
  g_MapView.ApplyUpdate(again.data());
  EXPECT_EQ(g_MapView.nations[0], 255);
  EXPECT_EQ(g_MapView.date, 9u);
}

TEST_F(MapViewTest, UpdateBlockWithoutAMapWritesNothing) {
  const auto block = Block(0, 9, {{0, 0, 1}});
  g_MapView.ApplyUpdate(block.data());
  g_MapView.SetName("m");  // named, but not loaded
  g_MapView.ApplyUpdate(block.data());
  EXPECT_TRUE(fs::is_empty(dir_ / "Internet" / "Cash"));
  EXPECT_EQ(g_MapView.date, 0u);
}

TEST_F(MapViewTest, NationsTintTheLevelImage) {
  Picture("m_0.bmp", 4, 4, 1, {8, 16, 248});
  Nations({"0...", "....", "....", "...."});
  Cache("m.colors", "248 16 8\n");
  Load();
  g_MapView.viewport = {10, 20, 4, 4};
  g_MapView.Draw();
  const auto rgb565 = [](int r, int g, int b) {
    return static_cast<std::uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
  };
  const std::uint16_t* image = g_MapView.levels[0].image;
  // Blue, green, red of the picture averaged with the nation's tint, component by component.
  EXPECT_EQ(image[0], rgb565((248 + 8) / 2, 16, (8 + 248) / 2));
  EXPECT_EQ(image[1], rgb565(248, 16, 8));
  EXPECT_EQ(ScreenPtr[20 * (ScrWidth / 2) + 10], image[0]);
  EXPECT_EQ(ScreenPtr[20 * (ScrWidth / 2) + 11], image[1]);
}

// A page's #nfont font goes with its page; the map outlives the page and still writes its
// nation names in that font (the sanitizer build catches a read of the freed font).
TEST_F(MapViewTest, NationNamesKeepTheirPageFontAfterThePageGoes) {
  ZepPage* page = static_cast<ZepPage*>(_ExMalloc(sizeof(ZepPage)));
  std::memset(page, 0, sizeof(ZepPage));
  page->browser = &browser_;
  page->ApplyStyleDefaults();
  ZepPage* pages[] = {page};
  browser_.pages = pages;
  browser_.pageCount = 1;
  browser_.pageCapacity = 1;
  engine_host::gp::Frame glyph{1, 1, {0x1234}};
  WriteBytes(dir_ / "glyphs.gp", engine_host::gp::Encode({glyph}));
  char name[] = "LBL", glyphs[] = "glyphs", colour[] = "FF00FF00";
  char* strings[] = {name, glyphs, colour};
  ASSERT_TRUE(CreateNamedFont(&browser_, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 3,
                              strings, ""));

  Picture("m_0.bmp", 64, 12);
  std::vector<std::string> rows(12, "." + std::string(62, '1') + ".");
  Nations(rows);
  Cache("m.fonts", "LBL\n");
  Cache("m.nations", "\nLand\n");
  Load();
  ASSERT_EQ(g_MapView.hasLabel[1], 1);

  page->Clear();  // the page changes: its named fonts are freed
  _ExFree(page);
  browser_.pageCount = 0;
  browser_.pages = nullptr;

  g_MapView.viewport = {0, 0, 64, 12};
  g_MapView.Draw();
  int green = 0;
  for (int i = 0; i < RealLy * (ScrWidth / 2); ++i) green += ScreenPtr[i] == 0x07E0;
  EXPECT_GT(green, 0);  // the name, in the font's colour
}

TEST_F(MapViewTest, ObjectsTakeTheSpriteNearestTheZoom) {
  Picture("m_0.bmp", 100, 100);
  Nations(std::vector<std::string>(10, std::string(10, '.')));
  engine_host::gp::Frame frame{2, 2, std::vector<std::uint16_t>(4, 0x1234)};
  for (const char* name : {"ship_50.gp", "ship_150.gp", "fort_250.gp"}) {
    Cache(name, engine_host::gp::Encode({frame}));
  }
  Load();
  g_MapView.AddPoint("ship", 5, 5, 1, 1, 0);
  g_MapView.AddPoint("fort", 5, 5, 0, 0, 0);
  g_MapView.AddPoint("none", 5, 5, 0, 0, 0);  // no sprites: not added
  g_MapView.AddPoint("ship", 5, 5, 0, 0, 1);  // no frame 1: not added
  ASSERT_EQ(g_MapView.objectCount, 2);
  g_MapView.viewport = {0, 0, 100, 100};
  g_MapView.Draw();
  const MapObject& ship = g_MapView.objects[0];
  EXPECT_EQ(ship.shown, 1);
  // 50 and 150 are equally near 100: the first listed ("ship_150" sorts first) is drawn.
  EXPECT_EQ(ship.shownSprite, GPS.PreLoadGPImage("Internet\\Cash\\ship_150"));
  EXPECT_EQ(ship.shownX, 5 * 100 / 10 - 1);
  EXPECT_EQ(ScreenPtr[49 * (ScrWidth / 2) + 49], 0x1234);
  EXPECT_EQ(g_MapView.objects[1].shown, 0);  // 250 is 150 away from 100
  g_MapView.ClearPoints();
  EXPECT_EQ(g_MapView.objectCount, 0);
}

// A map file that is a named pipe is left out; nothing waits on it.
TEST_F(MapViewTest, APipeAmongTheMapFilesIsNotWaitedOn) {
  Picture("m_0.bmp", 10, 10);
  for (const char* name :
       {"m_1.bmp", "m.colors", "m.fonts", "m_nations.bmp", "m.date", "m.nations", "raft_50.gp"}) {
    const fs::path pipe = dir_ / "Internet" / "Cash" / name;
    platform::testing::MakeFifo(pipe);
    EXPECT_TRUE(platform::testing::EndsWithoutAWriter(pipe, [&] {
      g_MapView.Clear();
      Load();
      g_MapView.AddPoint("raft", 5, 5, 0, 0, 0);
    })) << name;
    EXPECT_EQ(g_MapView.levelCount, 1) << name;
    EXPECT_EQ(g_MapView.nations, nullptr) << name;
    EXPECT_EQ(g_MapView.objectCount, 0) << name;
    fs::remove(pipe);
  }
}

TEST_F(MapViewTest, NamesThatLeaveTheCacheAreRefused) {
  for (const char* name : {"..", "../m", "a\\b", "C:m", "", "./C:/m", "a/C:/m"}) {
    g_MapView.SetName(name);
    EXPECT_STREQ(g_MapView.name, "") << name;
  }
  g_MapView.SetName("a-very-long-map-name-that-does-not-fit");
  EXPECT_EQ(std::strlen(g_MapView.name), 31u);
}

}  // namespace
}  // namespace sxpbrowser
