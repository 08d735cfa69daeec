// The PDF printer: A4 portrait, 2 cm margins, DejaVu Sans 10 pt through cairo's FreeType font
// support, tab stops every 2 cm. A line wider than the page wraps at the right margin, after its
// last blank where it has one, else between two characters, so every character is printed;
// blanks at a wrap hang into the margin. A full page starts the next one.
#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <string>
#include <system_error>
#include <unordered_map>

#include "platform/print.h"
#include "platform/text.h"

namespace platform::print {
namespace {

constexpr double kPageWidth = 595.28;  // A4 in points
constexpr double kPageHeight = 841.89;
constexpr double kMargin = 56.69;  // 2 cm
constexpr double kFontSize = 10.0;
constexpr double kLineHeight = 13.0;
constexpr double kTabStop = 56.69;

class PdfPrinter final : public Printer {
 public:
  explicit PdfPrinter(fs::path file) : file_(std::move(file)) {}

  void PrintLine(std::string_view text) override {
    for (auto& line : PrintedLines(text)) lines_.push_back(std::move(line));
  }

  Status EndDoc() override {
    std::vector<std::string> lines = std::move(lines_);
    lines_.clear();
    fs::path temporary = file_;
    temporary += ".part";
    std::error_code error;
    fs::create_directories(file_.parent_path(), error);
    cairo_surface_t* surface = cairo_pdf_surface_create(temporary.c_str(), kPageWidth, kPageHeight);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(surface);
      return Error{"cannot write " + file_.string()};
    }
    cairo_t* cr = cairo_create(surface);
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    cairo_font_face_t* font = nullptr;
    std::string font_file = (text::FontFolder() / "DejaVuSans.ttf").string();
    if (FT_Init_FreeType(&library) == 0 && FT_New_Face(library, font_file.c_str(), 0, &face) == 0) {
      font = cairo_ft_font_face_create_for_ft_face(face, 0);
      cairo_set_font_face(cr, font);
    } else {
      cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    }
    cairo_set_font_size(cr, kFontSize);
    cairo_set_source_rgb(cr, 0, 0, 0);
    // Advances of single characters: cairo's text calls place glyphs without kerning, so a
    // run is as wide as the sum of its characters.
    std::unordered_map<std::string, double> advances;
    auto advance = [&](const std::string& character) {
      auto [known, added] = advances.try_emplace(character, 0.0);
      if (added) {
        cairo_text_extents_t extents;
        cairo_text_extents(cr, character.c_str(), &extents);
        known->second = extents.x_advance;
      }
      return known->second;
    };
    const double right = kPageWidth - kMargin;
    double y = kMargin + kLineHeight;
    auto next_line = [&] {
      y += kLineHeight;
      if (y > kPageHeight - kMargin) {
        cairo_show_page(cr);
        y = kMargin + kLineHeight;
      }
    };
    for (const auto& line : lines) {
      double x = kMargin;  // where `run` starts
      std::string run;
      double run_width = 0;
      std::size_t wrap_at = std::string::npos;  // bytes of `run` up to its last blank
      double wrap_width = 0;
      auto show = [&](const std::string& text) {
        if (text.empty()) return;
        cairo_move_to(cr, x, y);
        cairo_show_text(cr, text.c_str());
      };
      for (std::size_t i = 0; i < line.size();) {
        std::size_t length = 1;
        while (i + length < line.size() &&
               (static_cast<unsigned char>(line[i + length]) & 0xC0) == 0x80)
          ++length;
        const std::string character = line.substr(i, length);
        i += length;
        if (character == "\t") {
          show(run);
          x = kMargin + (static_cast<int>((x + run_width - kMargin) / kTabStop) + 1) * kTabStop;
          run.clear();
          run_width = 0;
          wrap_at = std::string::npos;
          if (x > right) {
            next_line();
            x = kMargin;
          }
          continue;
        }
        const double width = advance(character);
        if (character != " " && x + run_width + width > right && (x > kMargin || !run.empty())) {
          std::string rest;
          double rest_width = 0;
          if (wrap_at != std::string::npos) {
            rest = run.substr(wrap_at);
            rest_width = run_width - wrap_width;
            run.resize(wrap_at);
          }
          show(run);
          next_line();
          x = kMargin;
          run = std::move(rest);
          run_width = rest_width;
          wrap_at = std::string::npos;
        }
        run += character;
        run_width += width;
        if (character == " ") {
          wrap_at = run.size();
          wrap_width = run_width;
        }
      }
      show(run);
      next_line();
    }
    cairo_show_page(cr);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    if (font) cairo_font_face_destroy(font);
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
    if (!ok) {
      fs::remove(temporary, error);
      return Error{"cannot write " + file_.string()};
    }
    fs::rename(temporary, file_, error);
    if (error) return Error{"cannot write " + file_.string() + ": " + error.message()};
    return Ok();
  }

 private:
  fs::path file_;
  std::vector<std::string> lines_;
};

}  // namespace

std::unique_ptr<Printer> OpenPdfPrinter(const fs::path& file) {
  return std::make_unique<PdfPrinter>(file);
}

}  // namespace platform::print
