/*
 * Checks how text becomes printed lines, documents and pages. The recording printer is examined in
 * memory, the PDF printer through its file: as raw bytes for the page count and as text through
 * pdftotext. A document is finished by EndDoc, so the files are looked at only after it. The last
 * test chooses a printer through environment variables in place of a dialog.
 */
#include "platform/print.h"

#include <gtest/gtest.h>

#include <regex>

#include "platform/paths.h"
#include "platform/print/tests/pdf_text.h"
#include "platform/testing.h"

namespace platform::print {
namespace {

using testing::ReadBytes;
using testing::ScopedEnv;
using testing::TempDir;

TEST(Print, LinesBreakAtLineFeedsAndIgnoreLoneReturns) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {""}},
      {"a", {"a"}},
      {"a\r\nb", {"a", "b"}},
      {"a\nb\n", {"a", "b", ""}},
      {"\tAnn\r", {"\tAnn"}},
      {"\tRed\r\n\tBlue\r", {"\tRed", "\tBlue"}},
  };
  for (const auto& c : cases) EXPECT_EQ(PrintedLines(c.text), c.lines) << c.text;
}

TEST(Print, RecorderKeepsEachDocument) {
  RecordingPrinter printer;
  printer.PrintLine("Product Registration");
  printer.PrintLine("");
  printer.PrintLine("1.\tName\n2.\tAge");
  EXPECT_EQ(printer.lines(),
            (std::vector<std::string>{"Product Registration", "", "1.\tName", "2.\tAge"}));
  ASSERT_TRUE(printer.EndDoc());
  // The same printer goes on after EndDoc: this line opens a second document, and lines() shows
  // just the one still open, so it ends up empty.
  printer.PrintLine("next");
  ASSERT_TRUE(printer.EndDoc());
  ASSERT_EQ(printer.documents().size(), 2u);
  EXPECT_EQ(printer.documents()[1], std::vector<std::string>{"next"});
  EXPECT_TRUE(printer.lines().empty());
}

// Counts the page objects of a PDF (cairo writes them uncompressed).
int PageCount(const std::string& pdf) {
  // The last class keeps out "/Type /Pages", the node of the page tree, which would otherwise
  // count as a page.
  std::regex page("/Type /Page[^s]");
  return static_cast<int>(
      std::distance(std::sregex_iterator(pdf.begin(), pdf.end(), page), std::sregex_iterator()));
}

TEST(Print, PdfPrinterStartsANewPageWhenOneIsFull) {
  TempDir dir;
  auto printer = OpenPdfPrinter(dir / "out.pdf");
  printer->PrintLine("Product Registration");
  ASSERT_TRUE(printer->EndDoc());
  std::string one = ReadBytes(dir / "out.pdf");
  EXPECT_EQ(one.substr(0, 5), "%PDF-");
  EXPECT_EQ(PageCount(one), 1);
  // At 55 lines a page, 120 lines make 55 + 55 + 10, three pages. The file name is the one used
  // before, so a count of 3 also shows that the second document replaced the first.
  for (int i = 0; i < 120; ++i) printer->PrintLine(std::to_string(i) + ".\tQuestion\t\tanswer");
  ASSERT_TRUE(printer->EndDoc());
  EXPECT_EQ(PageCount(ReadBytes(dir / "out.pdf")), 3) << "55 lines a page";
  EXPECT_FALSE(std::filesystem::exists(dir / "out.pdf.part"));
}

// Lines far wider than the page wrap at the margin and keep every character: words wrap after
// a blank, a word wider than the line between characters, and tabs still reach their stops.
TEST(Print, PdfPrinterWrapsLongLinesKeepingEveryCharacter) {
  TempDir dir;
  std::string words, solid;
  // The numbers make each word different, so one lost or moved at a wrap breaks the search below;
  // the two-byte letter would show a break inside a character.
  for (int i = 0; words.size() < 10000; ++i) words += "word" + std::to_string(i) + "\u00e9 ";
  words.pop_back();
  for (int i = 0; solid.size() < 3000; ++i) solid += static_cast<char>('a' + i % 26);
  auto printer = OpenPdfPrinter(dir / "out.pdf");
  printer->PrintLine(words);
  printer->PrintLine(solid);
  printer->PrintLine("1.\tQuestion\tanswer");
  ASSERT_TRUE(printer->EndDoc());
  auto text = testing::PdfText(dir / "out.pdf");
  if (!text) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  std::string all = testing::Unwrapped(*text);
  EXPECT_NE(all.find(testing::Unwrapped(words)), std::string::npos) << text->substr(0, 300);
  EXPECT_NE(all.find(solid), std::string::npos);
  // Searched in the raw text, since Unwrapped has taken out the line feed this looks for.
  EXPECT_NE(text->find("\nword"), std::string::npos) << "wrapped after blanks";
  EXPECT_NE(all.find("answer"), std::string::npos);
  EXPECT_GE(PageCount(ReadBytes(dir / "out.pdf")), 3);
}

TEST(Print, DialogIsScriptedByPick) {
  TempDir root;
  ScopedEnv fake_root("CASTELLAN_ROOT", root.path().string());
  {
    ScopedEnv pick("CASTELLAN_PICK", "cancel");
    auto chosen = ChoosePrinter();
    ASSERT_TRUE(chosen);
    // Cancelling is a successful result holding a null printer, not an error, so a caller has two
    // things to check.
    EXPECT_EQ(*chosen, nullptr);
  }
  ScopedEnv pick("CASTELLAN_PICK", "C:\\Prints\\form.pdf");
  auto chosen = ChoosePrinter();
  ASSERT_TRUE(chosen);
  ASSERT_NE(*chosen, nullptr);
  (*chosen)->PrintLine("x");
  ASSERT_TRUE((*chosen)->EndDoc());
  EXPECT_TRUE(std::filesystem::exists(paths::ToHostPath("C:\\Prints\\form.pdf")));
}

}  // namespace
}  // namespace platform::print
