/*
 * Checks both stages of the font lookup: the host's code table, with its yellow fallback, and the
 * page's named fonts that take precedence over it. Expected fonts come from engine::Font, so the
 * tests compare pointers to the same host fonts that FindFont returns.
 */
#include "sxpbrowser/fonts/find_font.h"

#include <gtest/gtest.h>

#include "sxpbrowser/pages/engine_seam.h"
#include "sxpbrowser/pages/tests/page_fixture.h"

namespace sxpbrowser {
namespace {

using engine::HostFont;
using testing::PageTest;

class FindFontTest : public PageTest {};

// The last four cases match no code: empty, wrong case, a trailing space and an unknown word all
// give yellow.
TEST_F(FindFontTest, CodesNameHostFonts) {
  struct Case {
    const char* code;
    HostFont font;
  } cases[] = {
      {"F10", HostFont::Fn10},
      {"F8", HostFont::Fn8},
      {"WF", HostFont::White},
      {"YF", HostFont::Yellow},
      {"RF", HostFont::Red},
      {"BF", HostFont::Black},
      {"SWF", HostFont::SmallWhite},
      {"SYF", HostFont::SmallYellow},
      {"SRF", HostFont::SmallRed},
      {"SBF", HostFont::SmallBlack},
      {"BWF", HostFont::BigWhite},
      {"BYF", HostFont::BigYellow},
      {"BRF", HostFont::BigRed},
      {"BBF", HostFont::BigBlack},
      {"SPWF", HostFont::BigWhite},
      {"SPYF", HostFont::BigYellow},
      {"SPRF", HostFont::BigRed},
      {"SPBF", HostFont::BigBlack},
      {"XXWF", HostFont::SpecialWhite},
      {"XXYF", HostFont::SpecialYellow},
      {"XXRF", HostFont::SpecialRed},
      {"XXBF", HostFont::SpecialBlack},
      {"", HostFont::Yellow},
      {"yf", HostFont::Yellow},
      {"XXWF ", HostFont::Yellow},
      {"nope", HostFont::Yellow},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FindFont(&browser_, c.code), engine::Font(c.font)) << c.code;
}

TEST_F(FindFontTest, NamedFontsOfTheCurrentPageComeFirst) {
  // "YF" is also a host code, so getting big red for it proves that the page is searched first.
  NamedFont named[2] = {{"YF", engine::Font(HostFont::BigRed)},
                        {"mine", engine::Font(HostFont::Fn8)}};
  page_->namedFonts = named;
  page_->namedFontCount = 2;
  EXPECT_EQ(FindFont(&browser_, "YF"), engine::Font(HostFont::BigRed));
  EXPECT_EQ(FindFont(&browser_, "mine"), engine::Font(HostFont::Fn8));
  // Without a current page only the host's table counts.
  browser_.current = 1;
  // The page still holds its "YF" here; only the browser's current index has moved away from it.
  EXPECT_EQ(FindFont(&browser_, "YF"), engine::Font(HostFont::Yellow));
  // `named` is a local array, so the page must drop its pointer before the test returns.
  page_->namedFonts = nullptr;
  page_->namedFontCount = 0;
}

}  // namespace
}  // namespace sxpbrowser
