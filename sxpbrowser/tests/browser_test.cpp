#include "sxpbrowser/browser.h"

#include <gtest/gtest.h>

#include "sxpbrowser/pages/zep_page.h"

namespace sxpbrowser {
namespace {

TEST(BrowserTest, NumbersOutsideZeroToSevenHaveNoBrowser) {
  EXPECT_EQ(BrowserByNumber(-1), nullptr);
  EXPECT_EQ(BrowserByNumber(8), nullptr);
  EXPECT_EQ(BrowserByNumber(0), &g_Browsers[0]);
  EXPECT_EQ(BrowserByNumber(7), &g_Browsers[7]);
}

}  // namespace
}  // namespace sxpbrowser
