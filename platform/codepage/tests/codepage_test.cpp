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

TEST(Names, CodePageTextAndFileNamesMeetBothWays) {
  struct Case {
    int page;
    std::string text;  // code-page bytes, as install.log or the registry holds them
    std::string name;  // the UTF-8 file-system name
  };
  const Case cases[] = {
      {1252, "C:\\Jeux vid\xE9o\\Castellan", "C:\\Jeux vid\u00E9o\\Castellan"},
      {1252,
       "Donn\xE9"
       "es\\\xE9t\xE9.txt",
       "Donn\u00E9es\\\u00E9t\u00E9.txt"},
      {1252,
       "\xD1"
       "and\xFA.cfg",
       "\u00D1and\u00FA.cfg"},
      {1251, "\xC4\xE0\xED\xED\xFB\xE5", "\u0414\u0430\u043D\u043D\u044B\u0435"},
      // Characters the code page lacks, a '<' of the name and one outside the 16-bit range.
      {1252, "<U+8868><U+3060>\\x<U+003C>y.txt", "\u8868\u3060\\x<y.txt"},
      {1251, "caf<U+00E9>", "caf\u00E9"},
      {1252, "a<U+1F600>b", "a\U0001F600b"},
      {1252, "what?.txt", "what?.txt"},
  };
  for (const Case& c : cases) {
    CodePage page = Page(c.page);
    EXPECT_EQ(page.ToFileName(c.text), c.name) << c.text;
    EXPECT_EQ(page.FromFileName(c.name), c.text) << c.name;
  }
  // Text that only looks like an escape is taken as it stands, and so is the escape of a
  // character the code page holds: no dot, separator or drive is ever made from one.
  CodePage page = Page(1252);
  for (const char* text : {"<U+002E><U+002E>\\x", "<U+005C>", "<U+002F>", "C<U+003A>\\x",
                           "<U+0000>", "<U+0041>", "<U+00E9>", "<U+20AC>"})
    EXPECT_EQ(page.ToFileName(text), text);
  EXPECT_EQ(Page(1251).ToFileName("<U+00E9>"), "\u00E9");  // CP1251 has no "é"
  for (const char* text :
       {"<U+12>", "<U+12345678>", "<U+D800>", "<U+110000>", "<U+00E9", "<u+00E9>"})
    EXPECT_EQ(page.ToFileName(text), text);
}

TEST(Names, EveryNameSurvivesTheWayThroughCodePageText) {
  const char* names[] = {"\u8868\u3060\u3088/\u65B0\u3057\u3044\u30D5\u30A9\u30EB\u30C0",
                         "abcdefghijklmnopqrs\u30C6\u30B9\u30C8.txt",
                         "<U+0041>",
                         "<<>>",
                         "\u00C9dition \u20AC",
                         "\u0416\u0443\u0440\u043D\u0430\u043B"};
  for (int number : {1250, 1251, 1252}) {
    CodePage page = Page(number);
    for (const char* name : names)
      EXPECT_EQ(page.ToFileName(page.FromFileName(name)), name) << number << " " << name;
  }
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
