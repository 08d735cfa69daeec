/*
 * Pins how one line of argument text is cut into arguments, and how argv is joined into such a
 * line beforehand. Element 0 of the split result is empty in each case here, so real arguments
 * count from 1.
 */
#include "register/get_command_line.h"

#include <gtest/gtest.h>

namespace register_wizard {
namespace {

using Args = std::vector<std::string>;

TEST(GetCommandLine, SplitsAtSlashesThatFollowABlank) {
  struct Case {
    const char* text;
    int max_args;
    Args expected;
  };
  // The blank before an opening slash stays with the argument it ends: "/game=A /url=B" gives
  // "game=A " and "url=B". max_args does not count the empty element 0, and arguments beyond it
  // are dropped.
  const Case cases[] = {
      {"", 5, {""}},
      {"game=X", 5, {"", "ame=X"}},  // the first character always opens and is dropped
      {"/game=A /url=B", 5, {"", "game=A ", "url=B"}},
      {"/a=1/b=2", 5, {"", "a=1/b=2"}},
      {"/url=http://h/p", 5, {"", "url=http://h/p"}},
      {"/a\t/b", 5, {"", "a\t/b"}},  // a tab does not open an argument
      {"/1 /2 /3 /4 /5 /6 /7", 5, {"", "1 ", "2 ", "3 ", "4 ", "5 "}},
      {"/1 /2 /3 /4 /5 /6 /7 /8 /9 /10 /11",
       10,
       {"", "1 ", "2 ", "3 ", "4 ", "5 ", "6 ", "7 ", "8 ", "9 ", "10 "}},
      {"/x  /y", 5, {"", "x  ", "y"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetCommandLine(c.text, c.max_args), c.expected) << c.text;
  }
  // The default limit is ten: eleven arguments go in, and the empty element plus ten come out.
  EXPECT_EQ(GetCommandLine("/1 /2 /3 /4 /5 /6 /7 /8 /9 /10 /11").size(), 11u);
}

TEST(GetCommandLine, ArgumentTextJoinsTheArgumentsWithSingleBlanks) {
  // argv[0], the program's path, is left out. The double blank inside argv[2] survives.
  const char* argv[] = {"/opt/register", "/game=A", "/url=B  /x"};
  EXPECT_EQ(ArgumentText(3, argv), "/game=A /url=B  /x");
  EXPECT_EQ(ArgumentText(1, argv), "");
}

}  // namespace
}  // namespace register_wizard
