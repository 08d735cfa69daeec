// The pure pieces of the start-up and the pages: paths, command lines, names and folders.
#include "installer/app/start.h"

#include <gtest/gtest.h>

#include "installer/app/installer_app.h"
#include "installer/pages/pages.h"

namespace installer {
namespace {

// A run of one separator shrinks to a single one whatever its length, so four backslashes after
// "D:" become one. The pair that opens a network path is not exempt.
TEST(CleanPath, RemovesDoubledSeparatorsOnly) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"C:\\Temp\\\\unrar.dll", "C:\\Temp\\unrar.dll"},
      {"\\\\server\\share", "\\server\\share"},
      {"a//b///c", "a/b/c"},
      {"D:\\\\\\\\MainMedia\\Back.ogg", "D:\\MainMedia\\Back.ogg"},
      {"a\\/b", "a\\/b"},  // a mixed pair is not a pair
      {"\\", "\\"},
      {"", ""},
      {"C:\\Games", "C:\\Games"},
  };
  for (const auto& c : cases) {
    // CleanPath edits its argument in place, so each case works on a copy and the table's input
    // stays intact for the failure message.
    std::string path = c.in;
    CleanPath(path);
    EXPECT_EQ(path, c.out) << c.in;
  }
}

// The disc folder must come last: DiscFolderOf takes everything after "-CDPath " as the folder, so
// an argument placed behind it would be read as part of the path.
TEST(CommandLine, WorkingCopyGetsOwnArgumentsThenTheDiscFolder) {
  EXPECT_EQ(JoinCommandLine(WorkingCopyArguments({}, "D:\\")), "-CDPath D:\\");
  EXPECT_EQ(JoinCommandLine(WorkingCopyArguments({"-AdditionalInstall"}, "D:\\")),
            "-AdditionalInstall -CDPath D:\\");
}

// Because the folder runs to the end of the line, "D:\My Game Disc\" keeps its spaces without
// quotes.
TEST(CommandLine, DiscFolderRunsToTheEndOfTheLine) {
  EXPECT_EQ(DiscFolderOf("-CDPath D:\\My Game Disc\\"), "D:\\My Game Disc\\");
  EXPECT_EQ(DiscFolderOf("-AdditionalInstall -CDPath E:\\"), "E:\\");
  // A switch with no folder, a switch followed only by a space and a line without the switch all
  // give the empty string.
  EXPECT_EQ(DiscFolderOf("-CDPath"), "");
  EXPECT_EQ(DiscFolderOf("-CDPath "), "");
  EXPECT_EQ(DiscFolderOf("nothing"), "");
}

TEST(Pages, CharsetNamesAreExact) {
  EXPECT_EQ(pages::CharsetOfName("ANSI_CHARSET"), 0u);
  EXPECT_EQ(pages::CharsetOfName("RUSSIAN_CHARSET"), 204u);
  EXPECT_EQ(pages::CharsetOfName("EASTEUROPE_CHARSET"), 238u);
  EXPECT_EQ(pages::CharsetOfName("MAC_CHARSET"), 77u);
  EXPECT_EQ(pages::CharsetOfName("THAI_CHARSET"), 222u);
  EXPECT_EQ(pages::CharsetOfName("OEM_CHARSET"), 255u);
  // Case counts and the whole name must match: "RUSSIAN" without its suffix is refused too.
  EXPECT_FALSE(pages::CharsetOfName("russian_charset"));
  EXPECT_FALSE(pages::CharsetOfName(""));
  EXPECT_FALSE(pages::CharsetOfName("RUSSIAN"));
}

TEST(Pages, MediaFoldersOfTheFiveLanguages) {
  EXPECT_EQ(pages::MediaFolderOfLanguage(1), "MediaEngl");
  EXPECT_EQ(pages::MediaFolderOfLanguage(5), "MediaSpan");
  // Languages count from 1, so 0 and 6 are the nearest numbers outside the range.
  EXPECT_FALSE(pages::MediaFolderOfLanguage(0));
  EXPECT_FALSE(pages::MediaFolderOfLanguage(6));
  EXPECT_TRUE(pages::IsMediaFolderName("MediaGerm"));
  EXPECT_FALSE(pages::IsMediaFolderName("MediaEng"));
  // The whole name is compared, so a valid name behind "..\" does not pass.
  EXPECT_FALSE(pages::IsMediaFolderName("..\\MediaGerm"));
  EXPECT_FALSE(pages::IsMediaFolderName("mediagerm"));
}

TEST(Pages, PickedFolderNeedsADriveLetter) {
  // A drive root already ends in a backslash, so none is added before the game's name; "D:\Games"
  // needs one.
  EXPECT_EQ(pages::FolderFromPick("D:\\", "Castellan"), "D:\\Castellan");
  EXPECT_EQ(pages::FolderFromPick("D:\\Games", "Castellan"), "D:\\Games\\Castellan");
  EXPECT_FALSE(pages::FolderFromPick("Games\\x", "Castellan"));
  // A letter and colon are not enough: without the backslash the pick is refused.
  EXPECT_FALSE(pages::FolderFromPick("D:", "Castellan"));
  EXPECT_FALSE(pages::FolderFromPick("", "Castellan"));
}

}  // namespace
}  // namespace installer
