#include "platform/codepage.h"

#include <gtest/gtest.h>

namespace platform::codepage {
namespace {

CodePage Page(int number) {
  Result<CodePage> page = CodePage::Find(number);
  EXPECT_TRUE(page.ok()) << page.error();
  return *page;
}

TEST(CodePage, MapsBytesBothWays) {
  struct Case {
    int page;
    std::string bytes;
    std::u16string text;
  };
  const Case cases[] = {
      {1252, "Hello, world", u"Hello, world"},
      {1252, "\x80 \xC4\xE9\xFF", u"\u20AC \u00C4\u00E9\u00FF"},
      {1252, std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
      {1250, "\x8A\xB9\xE8", u"\u0160\u0105\u010D"},
      {1251, "\xC0\xE1\xFF", u"\u0410\u0431\u044F"},
      {1253, "\xC1\xE2", u"\u0391\u03B2"},
      {874, "\xA1", u"\u0E01"},
  };
  for (const Case& c : cases) {
    CodePage page = Page(c.page);
    EXPECT_EQ(page.ToUtf16(c.bytes), c.text) << c.page;
    EXPECT_EQ(page.FromUtf16(c.text), c.bytes) << c.page;
  }
}

TEST(CodePage, UndefinedBytesKeepTheirValue) {
  CodePage page = Page(1252);
  EXPECT_EQ(page.ToUtf16("\x81\x8D\x8F\x90\x9D"), u"\u0081\u008D\u008F\u0090\u009D");
  EXPECT_EQ(page.FromUtf16(u"\u0081\u009D"), "\x81\x9D");
}

TEST(CodePage, EveryByteSurvivesARoundTrip) {
  for (int number : {874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258}) {
    CodePage page = Page(number);
    std::string all;
    for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
    std::u16string text = page.ToUtf16(all);
    ASSERT_EQ(text.size(), 256u);
    EXPECT_EQ(page.FromUtf16(text), all) << number;
  }
}

TEST(CodePage, MissingCharactersBecomeOneQuestionMarkEach) {
  CodePage page = Page(1252);
  // Cyrillic, a lone surrogate and a surrogate pair (one character outside the 16-bit range).
  EXPECT_EQ(page.FromUtf16(u"a\u0416b\xD800"
                           u"c\U0001F600d"),
            "a?b?c?d");
}

TEST(CodePage, RefusesUnknownAndMultiByteCodePages) {
  EXPECT_FALSE(CodePage::Find(932).ok());  // Japanese: lead bytes are not characters
  EXPECT_FALSE(CodePage::Find(65001).ok());
  EXPECT_FALSE(CodePage::Find(99999).ok());
  EXPECT_FALSE(CodePage::Find(-1).ok());
}

TEST(CodePage, AnsiIsCp1252UntilChanged) {
  EXPECT_EQ(Ansi().number(), kDefaultAnsi);
  ASSERT_TRUE(SetAnsi(1251).ok());
  EXPECT_EQ(Ansi().number(), 1251);
  EXPECT_EQ(Ansi().ToUtf8("\xC0"), "\xD0\x90");
  EXPECT_FALSE(SetAnsi(932).ok());
  EXPECT_EQ(Ansi().number(), 1251);
  ASSERT_TRUE(SetAnsi(kDefaultAnsi).ok());
  EXPECT_EQ(Ansi().FromUtf8("\xE2\x82\xAC"), "\x80");
}

TEST(Utf, Utf16AndUtf8) {
  struct Case {
    std::u16string utf16;
    std::string utf8;
  };
  const Case both_ways[] = {
      {u"", ""},
      {u"plain", "plain"},
      {u"\u00E9\u20AC", "\xC3\xA9\xE2\x82\xAC"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},
      {u"\uFFFF\U0010FFFF", "\xEF\xBF\xBF\xF4\x8F\xBF\xBF"},
  };
  for (const Case& c : both_ways) {
    EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8);
    EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16);
  }
  EXPECT_EQ(Utf16ToUtf8(u"a\xDC00"
                        u"b\xD800"),
            "a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD");
}

TEST(Utf, InvalidUtf8BecomesReplacementCharacters) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  };
  const Case cases[] = {
      {"\x80", u"\uFFFD"},              // stray continuation byte
      {"\xC0\xAF", u"\uFFFD\uFFFD"},    // overlong lead byte, then a stray byte
      {"\xE0\x80\xAF", u"\uFFFD"},      // overlong three-byte form
      {"\xED\xA0\x80", u"\uFFFD"},      // encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD"},  // past U+10FFFF
      {"\xE2\x82", u"\uFFFD"},          // cut at the end
      {"\xE2\x82"
       "a",
       u"\uFFFDa"},  // cut before an ASCII byte
      {"\xFF"
       "b",
       u"\uFFFDb"},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16);
}

}  // namespace
}  // namespace platform::codepage
