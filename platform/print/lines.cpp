// The line model shared by every printer, and the recording printer.
#include "platform/print.h"

namespace platform::print {

std::vector<std::string> PrintedLines(std::string_view text) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\n') {
      lines.push_back(std::move(line));
      line.clear();
    } else if (c == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n') continue;
      // Back to the start of the line: what follows overprints it. Kept as one line here.
    } else {
      line += c;
    }
  }
  lines.push_back(std::move(line));
  return lines;
}

void RecordingPrinter::PrintLine(std::string_view text) {
  for (auto& line : PrintedLines(text)) lines_.push_back(std::move(line));
}

Status RecordingPrinter::EndDoc() {
  documents_.push_back(std::move(lines_));
  lines_.clear();
  return Ok();
}

}  // namespace platform::print
