// The host's sprite packages and pictures. The stand-in ships no artwork: every frame is drawn
// from a small table of sizes, colours and labels, so each screen is recognisable on a
// screenshot and every widget has the size its clicks are tested against. A picture comes from
// its .bmp file when there is one, else it is drawn the same way.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "outside/qelt_host/internal.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace qelt_host::internal {
namespace {

// Picks the fill and outline colours in DrawSprite. Mark is the one look without an outline, and
// ButtonHot also brightens the label.
enum class Look {
  Button,     // a menu button at rest
  ButtonHot,  // the same under the mouse or chosen
  Panel,      // a plain panel (drop-down box, row background)
  Mark,       // a translucent highlight
  Thumb,      // a slider's thumb
};

// One drawable frame, found by package name and frame number together. ArtOf lowers the registered
// name but not this one, so an entry with a capital letter would not be matched. A null label
// means the frame carries no text.
struct FrameArt {
  const char* package;  // lower case
  int frame;
  int width;
  int height;
  Look look;
  const char* label;
};

// clang-format off
constexpr FrameArt kFrames[] = {
    {"interface\\main_menu", 0, 300, 64, Look::Button, "Single player"},
    {"interface\\main_menu", 1, 300, 64, Look::ButtonHot, "Single player"},
    {"interface\\main_menu", 2, 300, 64, Look::Button, "Multiplayer"},
    {"interface\\main_menu", 3, 300, 64, Look::ButtonHot, "Multiplayer"},
    {"interface\\main_menu", 4, 300, 64, Look::Button, "Load"},
    {"interface\\main_menu", 5, 300, 64, Look::ButtonHot, "Load"},
    {"interface\\main_menu", 6, 300, 64, Look::Button, "Options"},
    {"interface\\main_menu", 7, 300, 64, Look::ButtonHot, "Options"},
    {"interface\\main_menu", 8, 300, 64, Look::Button, "Video"},
    {"interface\\main_menu", 9, 300, 64, Look::ButtonHot, "Video"},
    {"interface\\main_menu", 10, 300, 64, Look::Button, "Exit"},
    {"interface\\main_menu", 11, 300, 64, Look::ButtonHot, "Exit"},
    {"interface\\single_player", 0, 300, 64, Look::Button, "Campaign"},
    {"interface\\single_player", 1, 300, 64, Look::ButtonHot, "Campaign"},
    {"interface\\single_player", 2, 300, 64, Look::Button, "Mission"},
    {"interface\\single_player", 3, 300, 64, Look::ButtonHot, "Mission"},
    {"interface\\single_player", 4, 300, 64, Look::Button, "Random game"},
    {"interface\\single_player", 5, 300, 64, Look::ButtonHot, "Random game"},
    {"interface\\single_player", 6, 300, 64, Look::Button, "Back"},
    {"interface\\single_player", 7, 300, 64, Look::ButtonHot, "Back"},
    {"interface\\multi_player", 0, 300, 64, Look::Button, "Deathmatch"},
    {"interface\\multi_player", 1, 300, 64, Look::ButtonHot, "Deathmatch"},
    {"interface\\multi_player", 2, 300, 64, Look::Button, "Historical battle"},
    {"interface\\multi_player", 3, 300, 64, Look::ButtonHot, "Historical battle"},
    {"interface\\multi_player", 4, 300, 64, Look::Button, "Back"},
    {"interface\\multi_player", 5, 300, 64, Look::ButtonHot, "Back"},
    {"interface\\options", 0, 260, 26, Look::Panel, nullptr},
    {"interface\\options", 8, 180, 44, Look::Button, "OK"},
    {"interface\\options", 9, 180, 44, Look::ButtonHot, "OK"},
    {"interface\\options", 10, 180, 44, Look::Button, "Cancel"},
    {"interface\\options", 11, 180, 44, Look::ButtonHot, "Cancel"},
    {"interface\\options", 12, 14, 18, Look::Thumb, nullptr},
    {"interface\\options", 13, 270, 12, Look::Mark, nullptr},
    {"interface\\options", 14, 270, 12, Look::Mark, nullptr},
    {"interface\\options", 15, 270, 12, Look::Mark, nullptr},
    {"interface\\options", 16, 270, 12, Look::Mark, nullptr},
    {"interface\\options", 19, 26, 26, Look::ButtonHot, "R"},
    {"interface\\options", 20, 26, 26, Look::Button, "R"},
    {"interface\\options", 23, 26, 26, Look::ButtonHot, ">"},
    {"interface\\options", 24, 26, 26, Look::Button, ">"},
    {"interface\\type_connection", 0, 420, 24, Look::Panel, "Local network"},
    {"interface\\type_connection", 1, 420, 24, Look::ButtonHot, "Local network"},
    {"interface\\type_connection", 2, 420, 24, Look::Panel, "Local network"},
    {"interface\\type_connection", 3, 420, 24, Look::Panel, "Modem"},
    {"interface\\type_connection", 4, 420, 24, Look::ButtonHot, "Modem"},
    {"interface\\type_connection", 5, 420, 24, Look::Panel, "Modem"},
    {"interface\\type_connection", 6, 130, 44, Look::Button, "Create"},
    {"interface\\type_connection", 7, 130, 44, Look::ButtonHot, "Create"},
    {"interface\\type_connection", 8, 130, 44, Look::Button, "Join"},
    {"interface\\type_connection", 9, 130, 44, Look::ButtonHot, "Join"},
    {"interface\\type_connection", 10, 130, 44, Look::Button, "Back"},
    {"interface\\type_connection", 11, 130, 44, Look::ButtonHot, "Back"},
    {"interface\\type_connection", 12, 420, 24, Look::Panel, "Internet address"},
    {"interface\\type_connection", 13, 420, 24, Look::ButtonHot, "Internet address"},
    {"interface\\type_connection", 14, 420, 24, Look::Panel, "Internet address"},
    {"interface\\type_connection", 15, 420, 24, Look::Panel, "Direct cable"},
    {"interface\\type_connection", 16, 420, 24, Look::ButtonHot, "Direct cable"},
    {"interface\\type_connection", 17, 420, 24, Look::Panel, "Direct cable"},
    {"interface\\type_connection", 18, 266, 24, Look::Panel, nullptr},
    {"interface\\type_connection", 19, 190, 24, Look::Mark, "Address"},
    {"interface\\player_name", 0, 180, 44, Look::Button, "OK"},
    {"interface\\player_name", 1, 180, 44, Look::ButtonHot, "OK"},
    {"interface\\player_name", 2, 180, 44, Look::Button, "Cancel"},
    {"interface\\player_name", 3, 180, 44, Look::ButtonHot, "Cancel"},
    {"interface\\player_name", 4, 420, 24, Look::Panel, nullptr},
    {"interface\\player_name", 5, 420, 24, Look::Panel, nullptr},
    {"interface\\player_name", 6, 420, 24, Look::Panel, nullptr},
    {"interface\\player_name", 7, 420, 24, Look::Mark, nullptr},
    {"interface\\player_name", 8, 420, 24, Look::Mark, nullptr},
    {"interface\\player_name", 9, 420, 24, Look::Mark, nullptr},
};

// Text style of one font package. FontStyle lowers the requested name before comparing, so the
// name here has to be lower case; the top byte of the colour is its opacity.
struct FontArt {
  const char* package;  // lower case
  int pixel_size;
  std::uint32_t colour;
};

constexpr FontArt kFonts[] = {
    {"rom10", 14, 0xFFC8C8C8},
    {"fonts\\white", 18, 0xFFFFFFFF},
    {"fonts\\yellow", 18, 0xFFF2C94C},
    {"fonts\\smallyellow", 13, 0xFFD0A840},
    {"fonts\\smallyellow1", 13, 0xFFFFE070},
};
// clang-format on

constexpr FrameArt kUnknownFrame{"", 0, 64, 32, Look::Panel, nullptr};
// Upper limit for label text; DrawSprite goes below it for frames less than 24 pixels high.
constexpr int kLabelSize = 18;

// The cast to unsigned char is needed because tolower is undefined for negative values other than
// EOF, which a plain char above 127 can give.
std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// The registered names; a package's number is its index here, so entries must not be removed or
// reordered once numbers are handed out.
std::vector<std::string>& Packages() {
  // Allocated at the first call and not deleted, so the list can still be used while other static
  // objects are destroyed at exit.
  static auto* packages = new std::vector<std::string>;
  return *packages;
}

// Finds the table entry for a frame. A bad package number, an unlisted package or an unlisted
// frame gives the 64 by 32 panel, so callers need no check: frame 1 of "interface\options" is such
// a case. The reference points to static data and stays valid.
const FrameArt& ArtOf(int package, int frame) {
  if (package < 0 || package >= static_cast<int>(Packages().size())) return kUnknownFrame;
  std::string name = Lower(Packages()[package]);
  for (const auto& art : kFrames)
    if (art.frame == frame && name == art.package) return art;
  return kUnknownFrame;
}

// A colour that stays the same for the same text, for pictures the table does not know.
std::uint32_t ColourOf(std::string_view text) {
  // This is the 32-bit FNV-1a hash; the unsigned multiplication is meant to wrap.
  std::uint32_t hash = 2166136261u;
  for (char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  // Keeps each channel between 0x20 and 0x3F, dark but not black, with full opacity. A hash byte
  // of 0x95 is masked to 0x15 and becomes 0x35.
  return 0xFF000000 | (hash & 0x3F3F3F) | 0x202020;
}

}  // namespace

// Gives a name its number, counting from zero. Names differing only in case share one number, and
// the first spelling is the one kept.
int RegisterPackage(std::string_view name) {
  auto& packages = Packages();
  for (size_t i = 0; i < packages.size(); ++i)
    if (Lower(packages[i]) == Lower(name)) return static_cast<int>(i);
  packages.emplace_back(name);
  return static_cast<int>(packages.size() - 1);
}

// Returns the name as first registered, or "?" for a number out of range. Registering a new
// package may move the strings, so don't hold the reference across that.
const std::string& PackageName(int package) {
  static const std::string unknown = "?";
  if (package < 0 || package >= static_cast<int>(Packages().size())) return unknown;
  return Packages()[package];
}

// Uses the same lookup as DrawSprite, so the size reported is the size drawn, for unknown frames
// too.
FrameSize SpriteSize(int package, int frame) {
  const FrameArt& art = ArtOf(package, frame);
  return {art.width, art.height};
}

// Draws with the top left corner at x, y. Fill, outline and label go in that order because each is
// painted over the one before.
void DrawSprite(int package, int frame, int x, int y) {
  const FrameArt& art = ArtOf(package, frame);
  Canvas& screen = ScreenCanvas();
  switch (art.look) {
    case Look::Button:
      Fill(screen, x, y, art.width, art.height, 0xFF3A2E22);
      Outline(screen, x, y, art.width, art.height, 0xFF8C7450);
      break;
    case Look::ButtonHot:
      Fill(screen, x, y, art.width, art.height, 0xFF6E5428);
      Outline(screen, x, y, art.width, art.height, 0xFFF2C94C);
      break;
    case Look::Panel:
      Fill(screen, x, y, art.width, art.height, 0xC0201A14);
      Outline(screen, x, y, art.width, art.height, 0xFF5A4A34);
      break;
    case Look::Mark:
      Fill(screen, x, y, art.width, art.height, 0x60F2C94C);
      break;
    case Look::Thumb:
      Fill(screen, x, y, art.width, art.height, 0xFFF2C94C);
      Outline(screen, x, y, art.width, art.height, 0xFF3A2E22);
      break;
  }
  if (!art.label) return;
  // Leaves six pixels of height free: a 24-pixel row still gets 18, a 20-pixel one would get 14.
  int size = std::min(kLabelSize, art.height - 6);
  // The width depends on the text size, so the size is settled first. A label wider than its frame
  // starts left of x and sticks out on both sides.
  int text_x = x + (art.width - TextWidth(size, art.label)) / 2;
  std::uint32_t colour = art.look == Look::ButtonHot ? 0xFFFFF0C0 : 0xFFE0D0B0;
  DrawText(screen, size, colour, text_x, y + (art.height - size) / 2, art.label);
}

// Sets both outputs on every path. A bad package number turns into the name "?", which matches no
// font and so ends at the grey default below.
void FontStyle(int package, int& pixel_size, std::uint32_t& colour) {
  std::string name = Lower(PackageName(package));
  for (const auto& font : kFonts)
    if (name == font.package) {
      pixel_size = font.pixel_size;
      colour = font.colour;
      return;
    }
  pixel_size = 14;
  colour = 0xFFC0C0C0;
}

// Fills in the picture from its file, or draws one from its name if the file can't be read or
// ReadBmp rejects it. In a path without a separator, npos + 1 wraps to zero and the whole path is
// the title.
void LoadPicture(SQPicture& picture) {
  auto bytes = platform::files::ReadFile(platform::paths::ToHostPath(picture.path));
  if (bytes && ReadBmp(*bytes, picture)) return;

  // "Interface\Background_Main_Menu.bmp" -> "Main Menu"
  std::string title = picture.path.substr(picture.path.find_last_of("\\/") + 1);
  // Drops the last four characters, whatever they are, which suits ".bmp". Shorter names are left
  // whole.
  if (title.size() > 4) title.resize(title.size() - 4);
  // The prefix is 11 characters long and has to be tested before the next step turns its
  // underscore into a space.
  if (Lower(title).starts_with("background_")) title.erase(0, 11);
  std::replace(title.begin(), title.end(), '_', ' ');
  // Underscores are spaces by now, so "Background_Options_Crop.bmp" has become "Options Crop" and
  // counts as a crop.
  bool crop = Lower(title).ends_with(" crop");

  // These sizes replace anything an unsuccessful ReadBmp may have left in the picture.
  picture.width = crop ? 480 : kScreenWidth;
  picture.height = crop ? 280 : kScreenHeight;
  picture.pixels.assign(static_cast<size_t>(picture.width) * picture.height, 0);
  // The canvas draws straight into the picture's pixels, so they must not be resized while it is
  // in use.
  Canvas canvas{picture.pixels.data(), picture.width, picture.height};
  // The hash sees the title's own case, so "Main Menu" and "main menu" get different colours.
  std::uint32_t base = ColourOf(title);
  for (int row = 0; row < picture.height; ++row) {
    // A vertical gradient from the picture's colour down to black.
    std::uint32_t shade = 0;
    // Scales the three colour channels separately and leaves opacity out. Multiplying before
    // dividing matters, as the integer fraction alone would be zero below the top row. A channel
    // of 48 at row 140 of 280 gives 48 * 140 / 280 = 24.
    for (int shift = 0; shift < 24; shift += 8)
      shade |= (((base >> shift) & 0xFF) * (picture.height - row) / picture.height) << shift;
    // Puts back the full opacity that the loop left out.
    Fill(canvas, 0, row, picture.width, 1, 0xFF000000 | shade);
  }
  // A crop gets a border and no title; a full-screen picture gets its title near the top left.
  if (crop) {
    Outline(canvas, 0, 0, picture.width, picture.height, 0xFF8C7450);
  } else {
    DrawText(canvas, 40, 0xFFF2C94C, 76, 40, title);
  }
}

}  // namespace qelt_host::internal
