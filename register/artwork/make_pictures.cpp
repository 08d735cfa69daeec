// Build tool: draws the wizard's stand-in artwork (six language groups of 23 pictures each, with
// the names, formats and sizes the layout relies on) and writes it as a C++ source of byte
// arrays, the program's picture store.
//
// Usage: make_pictures OUTPUT.cpp
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/forms/picture_writer.h"
#include "platform/text.h"

namespace {

namespace display = platform::display;
namespace forms = platform::forms;
namespace text = platform::text;

struct Group {
  const char* name;
  display::Pixel tint;
  int title_width_1, title_width_2;
  int welcome_width, welcome_height;
};

constexpr Group kGroups[] = {
    {"DUTCH", display::Rgb(200, 110, 30), 292, 292, 517, 189},
    {"ENGLISH", display::Rgb(40, 80, 150), 292, 292, 517, 189},
    {"FRENCH", display::Rgb(50, 60, 160), 276, 276, 517, 189},
    {"GERMAN", display::Rgb(90, 90, 90), 299, 299, 529, 207},
    {"ITALIAN", display::Rgb(30, 130, 70), 306, 306, 517, 189},
    {"SPANISH", display::Rgb(170, 40, 40), 328, 329, 517, 189},
};

constexpr const char* kButtons[] = {"CANCEL",   "EXIT", "FINISH", "NEXT",  "OK",
                                    "PREVIOUS", "QUIT", "RETRY",  "SUBMIT"};

display::Pixel Mix(display::Pixel a, display::Pixel b, int percent_b) {
  auto mix = [&](int x, int y) {
    return static_cast<std::uint8_t>((x * (100 - percent_b) + y * percent_b) / 100);
  };
  return display::Rgb(mix(display::Red(a), display::Red(b)),
                      mix(display::Green(a), display::Green(b)),
                      mix(display::Blue(a), display::Blue(b)));
}

void Centred(text::Font& font, display::Framebuffer& frame, const std::string& label,
             display::Pixel ink) {
  std::u32string t = text::DecodeUtf8(label);
  int x = (frame.width() - font.Measure(t)) / 2;
  int y = (frame.height() - font.line_height()) / 2;
  font.Draw(frame, x, y, t, ink);
}

display::Framebuffer Gradient(int w, int h, display::Pixel from, display::Pixel to) {
  display::Framebuffer frame(w, h);
  for (int y = 0; y < h; ++y)
    frame.FillRect(0, y, w, 1, Mix(from, to, y * 100 / std::max(1, h - 1)));
  return frame;
}

std::string Capital(std::string word) {
  for (size_t i = 1; i < word.size(); ++i) word[i] = static_cast<char>(word[i] | 0x20);
  return word;
}

struct Entry {
  std::string group, name;
  std::vector<std::uint8_t> bytes;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_pictures OUTPUT.cpp\n");
    return 2;
  }
  auto small = text::Font::Open(text::Face::SansBold, 13);
  auto large = text::Font::Open(text::Face::SansBold, 24);
  if (!small || !large) {
    std::fprintf(stderr, "make_pictures: no font\n");
    return 1;
  }
  const display::Pixel white = display::Rgb(255, 255, 255);
  std::vector<Entry> entries;
  for (const Group& g : kGroups) {
    auto add = [&](const std::string& name, std::vector<std::uint8_t> bytes) {
      entries.push_back({g.name, name, std::move(bytes)});
    };
    display::Framebuffer back = Gradient(546, 381, Mix(g.tint, white, 80), Mix(g.tint, white, 35));
    add("BACK", forms::EncodeJpeg(back, false));
    display::Framebuffer birthday =
        Gradient(536, 37, Mix(g.tint, white, 60), Mix(g.tint, white, 85));
    add("BIRTHDAYBACK", forms::EncodeJpeg(birthday, true));
    display::Framebuffer welcome =
        Gradient(g.welcome_width, g.welcome_height, g.tint, Mix(g.tint, white, 50));
    Centred(*large, welcome, std::string("Pelmora ") + Capital(g.name), white);
    add("WELCOME", forms::EncodeJpeg(welcome, false));
    for (int i : {1, 2}) {
      display::Framebuffer title(i == 1 ? g.title_width_1 : g.title_width_2, 34,
                                 Mix(g.tint, white, 70));
      Centred(*large, title, i == 1 ? "Welcome" : "Registration", g.tint);
      add("WELCOMETITLE_" + std::to_string(i), forms::EncodeJpeg(title, false));
    }
    for (const char* button : kButtons) {
      for (bool over : {false, true}) {
        forms::Picture face;
        face.pixels = display::Framebuffer(137, 23, over ? Mix(g.tint, white, 30) : g.tint);
        face.mask.assign(137 * 23, 255);
        // Rounded corners: the four corner pixels are clear.
        for (int x : {0, 136})
          for (int y : {0, 22}) face.mask[y * 137 + x] = 0;
        Centred(*small, face.pixels, Capital(button), over ? display::Rgb(255, 240, 120) : white);
        add(std::string(button) + (over ? "_OVER" : ""), forms::EncodeGif(face));
      }
    }
  }
  std::ofstream out(argv[1], std::ios::binary);
  out << "// Made by register/artwork/make_pictures; do not edit.\n"
         "#include \"register/picture_store.h\"\n\nnamespace register_wizard {\nnamespace {\n";
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].bytes.empty()) {
      std::fprintf(stderr, "make_pictures: %s/%s did not encode\n", entries[i].group.c_str(),
                   entries[i].name.c_str());
      return 1;
    }
    out << "const unsigned char kBytes" << i << "[] = {";
    for (size_t b = 0; b < entries[i].bytes.size(); ++b)
      out << (b % 24 ? "" : "\n") << static_cast<int>(entries[i].bytes[b]) << ',';
    out << "};\n";
  }
  out << "const StoredPicture kStore[] = {\n";
  for (size_t i = 0; i < entries.size(); ++i)
    out << "    {\"" << entries[i].group << "\", \"" << entries[i].name << "\", {kBytes" << i
        << ", sizeof kBytes" << i << "}},\n";
  out << "};\n}  // namespace\n\nstd::span<const StoredPicture> StoredPictures() {\n"
         "  return kStore;\n}\n\n}  // namespace register_wizard\n";
  return out ? 0 : 1;
}
