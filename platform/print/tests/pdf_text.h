// Reads a PDF back as text for tests, through pdftotext (poppler-utils); nullopt when that
// program is not installed, so a test can skip saying why.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/process.h"
#include "platform/testing.h"

namespace platform::testing {

inline constexpr char kPdfToText[] = "/usr/bin/pdftotext";

inline std::optional<std::string> PdfText(const std::filesystem::path& pdf) {
  if (!std::filesystem::exists(kPdfToText)) return std::nullopt;
  std::filesystem::path text = pdf;
  text += ".txt";
  auto child = process::Start(kPdfToText, {"-enc", "UTF-8", pdf.string(), text.string()});
  if (!child || child->Wait() != 0) return std::string("<pdftotext failed>");
  return ReadBytes(text);
}

// The text without line breaks and blanks: wrapping adds breaks, and pdftotext drops the blanks
// that end a wrapped line.
inline std::string Unwrapped(std::string text) {
  std::erase_if(text, [](char c) { return c == '\n' || c == '\f' || c == ' '; });
  return text;
}

}  // namespace platform::testing
