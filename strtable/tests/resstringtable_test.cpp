#include "strtable/resstringtable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/codepage.h"
#include "platform/testing.h"
#include "strtable/string_pool.h"

namespace strtable {
namespace {

using platform::testing::ScopedEnv;
using platform::testing::TempDir;

enum class Encoding { Utf16, Ansi };

// The file bytes for `text`: FF FE and little-endian units, or the ANSI code page's bytes.
std::string Encode(std::u16string_view text, Encoding encoding) {
  if (encoding == Encoding::Ansi) return platform::codepage::Ansi().FromUtf16(text);
  std::string bytes = "\xFF\xFE";
  for (char16_t unit : text) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

// Tables load "C:\strings.txt" from a fake root of their own.
class StringTableTest : public ::testing::Test {
 protected:
  bool LoadBytes(ResStringTable& table, std::string_view bytes) {
    platform::testing::WriteBytes(root_ / "drive_c" / "strings.txt", bytes);
    return table.Load("C:\\strings.txt");
  }

  TempDir root_;
  ScopedEnv env_{"CASTELLAN_ROOT", root_.path().string()};
};

struct Expect {
  std::u16string key;
  std::optional<std::u16string> value;  // nullopt: the key is missing
};

struct FileCase {
  const char* name;
  std::u16string text;
  std::vector<Expect> expects;
};

std::vector<FileCase> FileCases() {
  const std::u16string long_run(2042, u'x');
  return {
      {"BlanksAndTabsInsideAndAtTheEndStay",
       u"KEY  \t value with  blanks \t\r\nTAB\t\tv\r\n",
       {{u"KEY", u"value with  blanks \t"}, {u"TAB", u"v"}, {u"", std::nullopt}}},
      {"KeyAloneHasEmptyValue",
       u"ALONE\r\nPADDED \t \r\nBARE\nLAST",
       {{u"ALONE", u""}, {u"PADDED", u""}, {u"BARE", u""}, {u"LAST", u""}}},
      {"LeadingBlankGivesEmptyKey",
       u"A 1\r\n\tlead value\r\nB 2\r\n",
       {{u"", u"lead value"}, {u"A", u"1"}, {u"B", u"2"}}},
      {"EmptyLineEntersEmptyKey", u"A 1\r\n\r\nB 2\r\n", {{u"", u""}, {u"B", u"2"}}},
      {"LaterDuplicateWins", u"K first\r\nK second\r\nL third", {{u"K", u"second"}}},
      {"LastLineWithoutLineFeed", u"A 1\r\nB 2", {{u"A", u"1"}, {u"B", u"2"}, {u"", std::nullopt}}},
      {"FinalLineFeedAddsNothing", u"A 1\n", {{u"A", u"1"}, {u"", std::nullopt}}},
      {"OnlyCarriageReturnsAndLineFeedsLeave", u"K a\rb \r\r\n\n", {{u"K", u"a\rb "}, {u"", u""}}},
      {"EmptyFile", u"", {{u"", std::nullopt}, {u"A", std::nullopt}}},
      {"KeysDifferByCase",
       u"STR_YES Yes\r\nStr_Yes yes\r\n",
       {{u"STR_YES", u"Yes"}, {u"Str_Yes", u"yes"}, {u"str_yes", std::nullopt}}},
      {"LongLineIsReadInPieces",
       u"LONG " + long_run + u"TAIL rest\r\nNEXT n\r\n",
       {{u"LONG", long_run}, {u"TAIL", u"rest"}, {u"NEXT", u"n"}}},
      {"NulEndsTheLine", std::u16string(u"K ab\0cd\r\nL x\r\n", 14), {{u"K", u"ab"}, {u"L", u"x"}}},
      {"TextOutsideAscii",
       u"MSG_MB Gr\u00F6\u00DFe \u20AC\r\n",
       {{u"MSG_MB", u"Gr\u00F6\u00DFe \u20AC"}}},
  };
}

TEST_F(StringTableTest, FileRulesInBothEncodings) {
  for (Encoding encoding : {Encoding::Utf16, Encoding::Ansi}) {
    for (const FileCase& c : FileCases()) {
      SCOPED_TRACE(std::string(c.name) + (encoding == Encoding::Utf16 ? " (UTF-16)" : " (ANSI)"));
      ResStringTable table;
      ASSERT_TRUE(LoadBytes(table, Encode(c.text, encoding)));
      for (const Expect& expect : c.expects) {
        SCOPED_TRACE(platform::codepage::Utf16ToUtf8(expect.key));
        if (!expect.value) {
          EXPECT_EQ(table.IndexOf(expect.key.c_str()), -1);
          EXPECT_EQ(table.GetW(expect.key.c_str()), PoolEmpty());
          continue;
        }
        EXPECT_GE(table.IndexOf(expect.key.c_str()), 0);
        EXPECT_EQ(std::u16string(table.GetW(expect.key.c_str())), *expect.value);
        EXPECT_EQ(std::string(table.GetA(expect.key.c_str())),
                  platform::codepage::Ansi().FromUtf16(*expect.value).substr(0, 255));
      }
    }
  }
}

TEST_F(StringTableTest, LinePositionsCountEveryLine) {
  ResStringTable table;
  ASSERT_TRUE(LoadBytes(table, Encode(u"K first\r\n\r\nK second\r\nL last", Encoding::Utf16)));
  EXPECT_EQ(table.IndexOf(u""), 1);
  EXPECT_EQ(table.IndexOf(u"K"), 2);
  EXPECT_EQ(table.IndexOf(u"L"), 3);
}

TEST_F(StringTableTest, ByteOrderMarkDecidesTheEncoding) {
  ResStringTable table;
  ASSERT_TRUE(LoadBytes(table, "\xFF\xFE"));  // only the mark
  EXPECT_EQ(table.IndexOf(u""), -1);

  // Big-endian mark: ANSI, so the two bytes are the start of the first key.
  ASSERT_TRUE(LoadBytes(table, "\xFE\xFFK v\r\n"));
  EXPECT_EQ(table.IndexOf(u"K"), -1);
  EXPECT_EQ(std::u16string(table.GetW(u"\u00FE\u00FFK")), u"v");

  // A lone byte is too short for a mark: one ANSI line.
  ASSERT_TRUE(LoadBytes(table, "\xFF"));
  EXPECT_EQ(std::u16string(table.GetW(u"\u00FF")), u"");

  // An odd byte after the last UTF-16 unit is dropped.
  ASSERT_TRUE(LoadBytes(table, Encode(u"A 1", Encoding::Utf16) + "B"));
  EXPECT_EQ(std::u16string(table.GetW(u"A")), u"1");
}

TEST_F(StringTableTest, AnsiFilesFollowTheProcessCodePage) {
  ResStringTable table;
  ASSERT_TRUE(platform::codepage::SetAnsi(1251).ok());
  bool loaded = LoadBytes(table, "TITLE \xCF\xF0\xE8\xE2\xE5\xF2\r\n");
  std::u16string wide = table.GetW("TITLE");
  std::string ansi = table.GetA("TITLE");
  ASSERT_TRUE(platform::codepage::SetAnsi(platform::codepage::kDefaultAnsi).ok());
  ASSERT_TRUE(loaded);
  EXPECT_EQ(wide, u"\u041F\u0440\u0438\u0432\u0435\u0442");
  EXPECT_EQ(ansi, "\xCF\xF0\xE8\xE2\xE5\xF2");
  // The same value in CP1252 has no such letters.
  EXPECT_STREQ(table.GetA("TITLE"), "??????");
}

TEST_F(StringTableTest, MissingKeysAndEmptyTable) {
  ResStringTable table;
  EXPECT_EQ(table.IndexOf(u"STR_YES"), -1);
  EXPECT_EQ(table.GetW("STR_YES"), PoolEmpty());
  EXPECT_STREQ(table.GetA("STR_YES"), "");
  EXPECT_EQ(table.IndexOf(nullptr), -1);
  EXPECT_STREQ(table.GetA(static_cast<const char*>(nullptr)), "");
  // A key longer than the key buffer cannot be one of the file's keys.
  ASSERT_TRUE(LoadBytes(table, "K v\n"));
  std::string long_key(ResStringTable::kKeyBufferUnits, 'K');
  EXPECT_EQ(table.GetW(long_key.c_str()), PoolEmpty());
}

TEST_F(StringTableTest, GetAResultIsSharedWithinAThread) {
  ResStringTable table;
  ASSERT_TRUE(LoadBytes(table, "A first\r\nB second\r\n"));
  const char* a = table.GetA("A");
  const char* b = table.GetA(u"B");
  EXPECT_EQ(a, b);
  EXPECT_STREQ(a, "second");
  // A missing key gives a static empty string and leaves the buffer alone.
  const char* missing = table.GetA("NONE");
  EXPECT_NE(missing, a);
  EXPECT_STREQ(missing, "");
  EXPECT_STREQ(a, "second");

  // Another thread has a buffer of its own.
  const char* other = nullptr;
  std::string other_text;
  std::thread([&] {
    other = table.GetA("A");
    other_text = other;
  }).join();
  EXPECT_NE(other, a);
  EXPECT_EQ(other_text, "first");
  EXPECT_STREQ(a, "second");
}

TEST_F(StringTableTest, GetACutsLongValuesTo255Bytes) {
  ResStringTable table;
  std::u16string value(300, u'\u00E9');
  ASSERT_TRUE(LoadBytes(
      table, Encode(u"LONG " + value + u"\r\nEDGE " + value.substr(0, 255), Encoding::Utf16)));
  EXPECT_EQ(std::u16string(table.GetW("LONG")), value);
  EXPECT_EQ(std::string(table.GetA("LONG")), std::string(255, '\xE9'));
  EXPECT_EQ(std::string(table.GetA("EDGE")), std::string(255, '\xE9'));
}

TEST_F(StringTableTest, FailedLoadKeepsOldEntries) {
  ResStringTable table;
  ASSERT_TRUE(LoadBytes(table, "STR_OK OK\r\n"));
  int fill = PoolFill();
  EXPECT_FALSE(table.Load("C:\\missing\\strings.txt"));
  EXPECT_FALSE(table.Load("C:\\"));  // a folder is no file
  EXPECT_FALSE(table.Load(nullptr));
  EXPECT_STREQ(table.GetA("STR_OK"), "OK");
  EXPECT_EQ(PoolFill(), fill);
}

// Keys of 4 units and values of 10 cost 5 + 11 + 11 units a line, and every growth of the value
// array (at 1, 2, 4 ... 256 values) stores the earlier values again: 511 values of 11 units by
// the 257th line, so 1 + 511 * 11 + 420 * 27 units, past the first block of the pool.
TEST_F(StringTableTest, PoolGrowsPastItsFirstBlock) {
  std::string file;
  char line[32];
  for (int i = 0; i < 420; ++i) {
    std::snprintf(line, sizeof line, "K%03d V%03dabcdef\r\n", i, i);
    file += line;
  }
  ResStringTable table;
  ASSERT_TRUE(LoadBytes(table, file));
  EXPECT_EQ(PoolFill(), 1 + 511 * 11 + 420 * 27);
  EXPECT_GT(PoolFill(), kPoolUnits);
  for (int i = 0; i < 420; ++i) {
    std::snprintf(line, sizeof line, "K%03d", i);
    char value[32];
    std::snprintf(value, sizeof value, "V%03dabcdef", i);
    ASSERT_STREQ(table.GetA(line), value) << i;
    ASSERT_TRUE(PoolContains(table.GetW(line)));
  }
  EXPECT_EQ(table.IndexOf(u""), -1);

  // Loading again reuses the array's capacity, so no growth copies: 1 + 200 * 27 units.
  ResStringTable fresh;
  ASSERT_TRUE(LoadBytes(fresh, file.substr(0, 200 * 17)));
  long first_fill = PoolFill();
  ASSERT_TRUE(LoadBytes(fresh, file.substr(0, 200 * 17)));
  EXPECT_EQ(first_fill, 1 + 200 * 27 + 255 * 11);
  EXPECT_EQ(PoolFill(), 1 + 200 * 27);
}

// A text longer than a block gets a block of its own; a later, smaller load reuses the blocks.
TEST_F(StringTableTest, TextsLongerThanABlockAreKept) {
  std::string file;
  for (int i = 0; i < 3; ++i)
    file +=
        "LONG" + std::to_string(i) + " " + std::string(2000, static_cast<char>('a' + i)) + "\r\n";
  file += "AFTER after\r\n";
  // Pieces of 2047 bytes: each long line is one line of its own, so 3 values of 2000 units.
  for (int round = 0; round < 2; ++round) {
    ResStringTable table;
    ASSERT_TRUE(LoadBytes(table, file));
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(std::u16string(table.GetW(("LONG" + std::to_string(i)).c_str())).size(), 2000u);
    EXPECT_STREQ(table.GetA("AFTER"), "after");
  }
}

// The English table of the installer and the uninstaller, and one ten times its size with
// longer texts, as a real translation may be: every key is kept, the last one included.
TEST_F(StringTableTest, SampleTableAndOneTenTimesItsSizeKeepEveryKey) {
  const std::string sample = platform::testing::ReadBytes(CASTELLAN_SAMPLES "/strings/strings.txt");
  ASSERT_NE(sample, "<missing>");
  std::string large;
  for (int copy = 0; copy < 10; ++copy) {
    for (size_t start = 0; start < sample.size();) {
      size_t end = sample.find("\r\n", start);
      ASSERT_NE(end, std::string::npos);
      std::string line = sample.substr(start, end - start);
      start = end + 2;
      const size_t tab = line.find('\t');
      // Every copy has keys of its own; values are longer than the English ones.
      large += line.substr(0, tab) + "_" + std::to_string(copy) + "\t(traduction plus longue) " +
               line.substr(tab + 1) + "\r\n";
    }
  }
  ASSERT_GE(large.size(), 10 * sample.size());
  for (const std::string& bytes : {sample, large}) {
    ResStringTable table;
    ASSERT_TRUE(LoadBytes(table, bytes));
    int line_count = 0;
    for (size_t start = 0; start < bytes.size(); ++line_count) {
      size_t end = bytes.find("\r\n", start);
      std::string line = bytes.substr(start, end - start);
      start = end + 2;
      std::string key = line.substr(0, line.find('\t'));
      ASSERT_EQ(table.IndexOf(std::u16string(key.begin(), key.end()).c_str()), line_count) << key;
      ASSERT_STREQ(table.GetA(key.c_str()), line.substr(key.size() + 1).c_str()) << key;
    }
    std::printf("%d lines, pool %ld units\n", line_count, PoolFill());
  }
}

}  // namespace
}  // namespace strtable
