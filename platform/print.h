// Printing: a printer takes lines of text and prints them as a document with its own defaults
// (font, margins, tab stops). Two printers: one that writes a PDF file (cairo; A4 pages in
// DejaVu Sans, a new page when one is full) and one that records the lines for tests.
//
// Lines: every PrintLine prints its text at the current position and moves to the start of the
// next line. A line feed, or a carriage return and line feed, inside the text starts a new line;
// a lone carriage return only goes back to the start of the line (it adds no line).
//
// The printer dialog is scripted like every picker of the system: CASTELLAN_PICK=cancel cancels
// it, CASTELLAN_PICK=FILE chooses a PDF printer writing FILE (a Windows-form path under the fake
// root). Unset, the default printer writes "Printout.pdf" in the user's Desktop folder.
//
// Errors are Result values. One thread at a time.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace platform::print {

namespace fs = std::filesystem;

class Printer {
 public:
  virtual ~Printer() = default;
  virtual void PrintLine(std::string_view text) = 0;
  // Ends the document and sends it; an error when it cannot be written. Later lines start a new
  // document.
  virtual Status EndDoc() = 0;
};

// Splits a printed text into the lines it prints as (see above).
std::vector<std::string> PrintedLines(std::string_view text);

class RecordingPrinter final : public Printer {
 public:
  void PrintLine(std::string_view text) override;
  Status EndDoc() override;

  // The lines of the document being printed, and every ended document.
  const std::vector<std::string>& lines() const { return lines_; }
  const std::vector<std::vector<std::string>>& documents() const { return documents_; }

 private:
  std::vector<std::string> lines_;
  std::vector<std::vector<std::string>> documents_;
};

// A printer that writes each document as a PDF file at `file` (temporary file + rename).
std::unique_ptr<Printer> OpenPdfPrinter(const fs::path& file);

// The printer dialog: the chosen printer, nullptr when the user cancelled, an error when the
// chosen printer cannot be used.
Result<std::unique_ptr<Printer>> ChoosePrinter();

}  // namespace platform::print
