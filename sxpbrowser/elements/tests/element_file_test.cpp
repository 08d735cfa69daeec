// The cache file elements: #getf's request and #ftxt's viewer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/engine.h"
#include "platform/files.h"
#include "sxpbrowser/commands/page_content.h"
#include "sxpbrowser/elements/element_ftxt.h"
#include "sxpbrowser/elements/element_getf.h"
#include "sxpbrowser/pages/tests/page_fixture.h"

namespace sxpbrowser {
namespace {

using Texts = std::vector<std::string>;

// Swaps the real create functions of both elements into the shared element type table, so parsing
// a page runs them. Requests are then read back as recorded command texts, and viewers as widgets
// and placed rectangles of the page's first box.
class FileElementTest : public testing::PageTest {
 protected:
  FileElementTest() {
    const_cast<ElementType*>(FindElementType("#getf"))->create = CreateGetFile;
    const_cast<ElementType*>(FindElementType("#ftxt"))->create = CreateFileText;
  }
  static const Texts& Commands() { return RecordedNeighbourCalls().commands; }
  const PlacedElement& Placed(int index) { return page_->boxes[0]->placed[index]; }
  int Widgets() { return page_->boxes[0]->dialogs->widgets.NValues; }
};

TEST_F(FileElementTest, GetFileSendsTheNameAndTheCachedCopysTime) {
  WriteCache("news.txt", "old");
  // 3000000000 exceeds 2147483647, so a time squeezed into a signed 32-bit value would not come
  // back as the same digits.
  ASSERT_TRUE(
      platform::files::SetFileTimes(dir_ / "Internet" / "Cash" / "news.txt", 3000000000).ok());
  WriteCache("a&b|c.txt", "x");
  ASSERT_TRUE(platform::files::SetFileTimes(dir_ / "Internet" / "Cash" / "a&b|c.txt", 7).ok());
  // This file exists one level above the cache, so a missing file cannot explain the lack of a
  // request.
  platform::testing::WriteBytes(dir_ / "Internet" / "secret.txt", "s");
  ASSERT_EQ(Parse("#getf(news.txt)#getf(none.txt)#getf(\"a&b|c.txt\")#getf(..\\secret.txt)"
                  "#getf(C:\\x)"),
            -1);
  // Five elements give three requests: an uncached name goes out with time 0, while the parent
  // path and the drive path send nothing. In the third name & and | become \26 and \7C, their hex
  // codes, so they cannot be read as command separators.
  EXPECT_EQ(Commands(), (Texts{"TW|file&news.txt\\00&3000000000\\00", "TW|file&none.txt\\00&0\\00",
                               "TW|file&a\\26b\\7Cc.txt\\00&7\\00"}));
}

TEST_F(FileElementTest, GetFileAsksNothingWhileADeliveryRebuildsThePage) {
  DeliveryRebuildFlag = true;
  int result = Parse("#getf(news.txt)");
  // Reset before the assertion, which may leave the test early and would keep the global flag set
  // for later tests.
  DeliveryRebuildFlag = false;
  ASSERT_EQ(result, -1);
  EXPECT_TRUE(Commands().empty());
  ASSERT_EQ(Parse("#getf(" + std::string(260, 'n') + ")"), -1);  // too long to ask for whole
  EXPECT_TRUE(Commands().empty());
}

TEST_F(FileElementTest, FileTextIsAsHighAsItsLinesAndTheirSpacing) {
  std::string ten_lines;
  for (int i = 0; i < 10; ++i) ten_lines += "line " + std::to_string(i) + "\n";
  WriteCache("rules.txt", ten_lines);
  // The given h of 5 does not decide the height. The first viewer adds 4 to each line, the second
  // nothing, and %t hands the first one's lower edge to the second as its y.
  ASSERT_EQ(Parse("#ebox[%b](x:0,y:0,x1:599,y1:599)"
                  "#ftxt[%t](%b[x:10,y:20,w:500,h:5],rules.txt,4)"
                  "#ftxt[%u](%b[x:10,y:%t,w:500,h:5],rules.txt)"),
            -1);
  ASSERT_EQ(Widgets(), 2);
  auto* viewer = dynamic_cast<TextViewer*>(page_->boxes[0]->dialogs->widgets[0]);
  ASSERT_NE(viewer, nullptr);
  // The newline after the last line does not count as an eleventh, empty line.
  EXPECT_EQ(viewer->line_count, 10);
  int height = GetRLCHeight(viewer->font, 'C');
  EXPECT_EQ(viewer->line_height, height + 4);
  // With a font height of 12, this would be 20 + 10 * 16 = 180.
  EXPECT_EQ(Placed(0).y1, 20 + 10 * (height + 4));
  EXPECT_EQ(viewer->y1, Placed(0).y1);
  EXPECT_EQ(Placed(1).y0, Placed(0).y1);  // the next element follows the text
  EXPECT_EQ(Placed(1).y1, Placed(1).y0 + 10 * height);
}

TEST_F(FileElementTest, FileTextWithoutItsFileHasNoHeight) {
  platform::testing::WriteBytes(dir_ / "Internet" / "secret.txt", "s\n");
  ASSERT_EQ(Parse("#ebox[%b](x:0,y:0,x1:599,y1:599)"
                  "#ftxt[%t](%b[x:10,y:20,w:500,h:5],none.txt)"
                  "#ftxt[%u](%b[x:10,y:20,w:500,h:5],..\\secret.txt)"),
            -1);
  EXPECT_EQ(Widgets(), 0);
  // The lower edge equals the upper one, 20, not 25 as h would give.
  EXPECT_EQ(Placed(0).y1, 20);
  EXPECT_EQ(Placed(1).y1, 20);
}

}  // namespace
}  // namespace sxpbrowser
