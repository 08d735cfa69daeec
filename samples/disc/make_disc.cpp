// make_disc FOLDER ENGLISH_STRINGS: writes the sample game disc's own files into FOLDER: the
// shared "MainMedia" artwork (language page, ten slides, logos), the five language folders
// (pictures of every page, strings.txt, license.txt), the readme and the manual ("Readme.txt",
// "Manual.pdf") and the "cd1" marker. The programs, the
// music and the game's archives are put beside them by the build.
//
// Pictures are drawn here: gradients, frames and DejaVu text, written as uncompressed TGA.
// Backgrounds show their menu entries dimmed; the highlight pictures show them lit, on a
// translucent plate, and are drawn only while the mouse is over an entry.
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "installer/toolkit/tga_image.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/print.h"
#include "platform/text.h"

namespace {

namespace fs = std::filesystem;
using installer::toolkit::kFormatBgr;
using installer::toolkit::kFormatBgra;
using installer::toolkit::TgaImage;
using platform::text::Face;

// Channels are plain ints so that gradients and blends can be computed without wrapping. Set
// narrows them to bytes without clamping, so values must already lie in 0 to 255.
struct Colour {
  int r, g, b, a = 255;
};

// A picture under construction, top-down coordinates.
class Canvas {
 public:
  // With alpha a pixel has four bytes, otherwise three. Pictures such as the check mark paint only
  // some of their pixels and the rest keep what Clear leaves, so Clear has to come before any
  // drawing.
  Canvas(int width, int height, bool alpha) {
    image_.Create(static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height),
                  alpha ? kFormatBgra : kFormatBgr, false);
    image_.Clear();
  }
  int width() const { return image_.width(); }
  int height() const { return image_.height(); }

  // Points outside the picture are dropped, which lets Fill and Frame take rectangles that reach
  // over the edge.
  void Set(int x, int y, Colour c) {
    if (x < 0 || y < 0 || x >= width() || y >= height()) return;
    // The image counts its rows from the bottom while callers count from the top: in a 440-pixel
    // page, y = 0 goes to row 439.
    std::uint8_t* p = image_.PixelAddress(x, height() - 1 - y);
    // TGA stores blue first. The fourth byte exists only in the BGRA format; writing it in a BGR
    // picture would overwrite the blue of the next pixel.
    p[0] = static_cast<std::uint8_t>(c.b);
    p[1] = static_cast<std::uint8_t>(c.g);
    p[2] = static_cast<std::uint8_t>(c.r);
    if (image_.format() == kFormatBgra) p[3] = static_cast<std::uint8_t>(c.a);
  }
  // Unlike Set, this does not check its coordinates, so the caller must keep them inside the
  // picture, as Text does. A picture without alpha reads as opaque.
  Colour Get(int x, int y) const {
    const std::uint8_t* p = image_.PixelAddress(x, height() - 1 - y);
    return {p[2], p[1], p[0], image_.format() == kFormatBgra ? p[3] : 255};
  }
  // Overwrites pixels rather than blending: a translucent colour such as kPlate is stored with its
  // alpha, to be mixed later by whoever draws the picture. A width or height of zero or less
  // paints nothing.
  void Fill(int x, int y, int w, int h, Colour c) {
    for (int j = y; j < y + h; ++j) {
      for (int i = x; i < x + w; ++i) Set(i, j, c);
    }
  }
  // The border is one pixel thick and lies inside the rectangle: Frame(160, 270, 20, 20, ...)
  // touches columns 160 to 179 and rows 270 to 289.
  void Frame(int x, int y, int w, int h, Colour c) {
    Fill(x, y, w, 1, c);
    Fill(x, y + h - 1, w, 1, c);
    Fill(x, y, 1, h, c);
    Fill(x + w - 1, y, 1, h, c);
  }
  // Top colour to bottom colour.
  void Gradient(Colour top, Colour bottom) {
    for (int y = 0; y < height(); ++y) {
      // Runs from 0 on the top row to 1 on the bottom row, so both end colours are met exactly. A
      // picture one row high would divide by zero, so it takes the top colour.
      const double f = height() > 1 ? static_cast<double>(y) / (height() - 1) : 0.0;
      // The casts cut fractions off. From red 64 to 18 over 440 rows, row 220 has f = 0.501 and a
      // value of 40.95, stored as 40.
      const Colour c{static_cast<int>(top.r + (bottom.r - top.r) * f),
                     static_cast<int>(top.g + (bottom.g - top.g) * f),
                     static_cast<int>(top.b + (bottom.b - top.b) * f),
                     static_cast<int>(top.a + (bottom.a - top.a) * f)};
      Fill(0, y, width(), 1, c);
    }
  }
  // Text with its top at y; x < 0 centres it in the picture. Returns its width.
  int Text(const std::string& utf8, int x, int y, int pixels, Colour c, Face face = Face::Sans) {
    auto font = platform::text::Font::Open(face, pixels);
    // Without the font the picture is still made, just without this text, and no error reaches the
    // caller.
    if (!font) return 0;
    const std::u32string text = platform::text::DecodeUtf8(utf8);
    const int width = font->Measure(text);
    // A negative x is a request to centre, so a caller cannot start text left of the edge. Text
    // 200 wide in a 550 picture starts at 175; text wider than the picture gets a negative start
    // and is cut at both sides.
    if (x < 0) x = (this->width() - width) / 2;
    font->Render(text, x, y, [&](int px, int py, std::uint8_t coverage) {
      // This check protects Get, which would otherwise read outside the image for clipped glyphs.
      if (px < 0 || py < 0 || px >= this->width() || py >= height()) return;
      const Colour under = Get(px, py);
      // Coverage 0 keeps the old channel and 255 gives the text's colour. Going from 18 to 150 at
      // coverage 128 gives 18 + 132 * 128 / 255 = 84.
      const auto mix = [&](int a, int b) { return a + (b - a) * coverage / 255; };
      // The text's own alpha is not used. Taking the larger of the old alpha and the coverage
      // keeps glyph edges from thinning a plate of alpha 170, while over alpha 0 the letters keep
      // their soft edges.
      Set(px, py,
          {mix(under.r, c.r), mix(under.g, c.g), mix(under.b, c.b),
           std::max(under.a, int{coverage})});
    });
    return width;
  }

  // The path is relative to the disc folder that main enters. A failure is printed here and
  // returned as false, so callers can go on with the next picture and only need to remember the
  // result.
  bool Write(const std::string& windows_path) const {
    auto written = installer::toolkit::WriteTga(image_, windows_path);
    if (!written)
      std::fprintf(stderr, "make_disc: %s: %s\n", windows_path.c_str(), written.error().c_str());
    return static_cast<bool>(written);
  }

 private:
  TgaImage image_;
};

constexpr Colour kDim{150, 120, 90};
constexpr Colour kLit{255, 222, 140};
constexpr Colour kTitle{236, 200, 120};
// An alpha of 170 out of 255 makes the plate two thirds opaque.
constexpr Colour kPlate{90, 20, 16, 170};

// The rectangle is in page coordinates, from the top left of the 550 by 440 background, and its w
// and h are also the size of the highlight picture. The picture name may stay empty when an entry
// only goes to Background, which does not read it.
struct Entry {
  int x, y, w, h;
  std::string label;
  std::string picture;  // highlight file name
};

// A background with the page's title and its entries dimmed.
Canvas Background(const std::string& caption, const std::vector<Entry>& entries) {
  Canvas c(550, 440, false);
  c.Gradient({64, 14, 10}, {18, 4, 4});
  c.Frame(0, 0, 550, 440, {150, 110, 60});
  c.Text("CASTELLAN", -1, 18, 40, kTitle, Face::Serif);
  c.Text(caption, -1, 72, 16, kDim);
  // The offset (8, 3) must equal the one in Highlight. An entry at (0, 308) has its dim label at
  // (8, 311), which is where the lit label falls when its picture is laid at (0, 308).
  for (const Entry& e : entries) c.Text(e.label, e.x + 8, e.y + 3, 13, kDim);
  return c;
}

// The picture is exactly as large as the entry, so it covers the dimmed label when placed at the
// entry's x and y. The bold face makes the lit label differ in width, but both start at the same
// point.
bool Highlight(const std::string& folder, const Entry& e) {
  Canvas c(e.w, e.h, true);
  c.Fill(0, 0, e.w, e.h, kPlate);
  c.Text(e.label, 8, 3, 13, {kLit.r, kLit.g, kLit.b, 255}, Face::SansBold);
  return c.Write(folder + "\\" + e.picture);
}

// Writes a background and one highlight for each entry from the same list, which keeps the two in
// step. The optional extra draws after the labels, so a panel it fills must stay clear of them or
// it would paint them over.
bool Menu(const std::string& folder, const std::string& background, const std::string& caption,
          const std::vector<Entry>& entries, void (*extra)(Canvas&) = nullptr) {
  Canvas back = Background(caption, entries);
  if (extra) extra(back);
  bool ok = back.Write(folder + "\\" + background);
  // Highlight stands before "&& ok" so that it still runs after an earlier failure; the other way
  // round, the first failure would skip the remaining pictures. The same order is used throughout
  // the program.
  for (const Entry& e : entries) ok = Highlight(folder, e) && ok;
  return ok;
}

// ---- The disc's documents ---------------------------------------------------------------------

// The readme the install and play menus open and the game's program group links to (CP1252,
// CRLF line ends, as a text file on the disc would be).
const char kReadme[] =
    "CASTELLAN - README\r\n\r\n"
    "Thank you for trying the Castellan sample disc.\r\n\r\n"
    "Installing: choose Install on the first menu, accept the licence, pick a folder and\r\n"
    "install. The game's folder and its program group are named in your language.\r\n\r\n"
    "Playing: the Play button of the play menu, or the Castellan shortcut, starts the game.\r\n\r\n"
    "Registering: the Registration menu item, or the shortcut in the program group, starts the\r\n"
    "registration wizard. Registration is optional.\r\n\r\n"
    "Removing: Uninstall in the play menu, or the shortcut in the program group, removes the\r\n"
    "game, its shortcuts and what the game wrote into its folder.\r\n";

// The manual, a short PDF printed like any document of the system.
const char* const kManual[] = {
    "CASTELLAN - MANUAL",
    "",
    "1. Starting the game",
    "   The launcher starts the engine in the game folder; a second start while the game runs",
    "   does nothing.",
    "",
    "2. The in-game browser",
    "   The game's pages come from the online service and are kept in Internet\\Cash.",
    "",
    "3. Registration",
    "   The registration wizard asks a few questions and sends them online or prints them.",
    "",
    "4. Removing the game",
    "   The uninstaller removes everything the installer recorded, and the files the game",
    "   wrote beside them.",
};

// Both names are relative, so main must have entered the disc folder first. The readme text is
// plain ASCII and therefore already valid CP1252, with no conversion needed.
bool Documents() {
  bool ok = static_cast<bool>(platform::files::WriteFileAtomic("Readme.txt", kReadme));
  auto printer = platform::print::OpenPdfPrinter("Manual.pdf");
  for (const char* line : kManual) printer->PrintLine(line);
  // The results of the single lines are not looked at; whether the manual was made is judged by
  // EndDoc.
  auto printed = printer->EndDoc();
  if (!printed) std::fprintf(stderr, "make_disc: Manual.pdf: %s\n", printed.error().c_str());
  return ok && printed;
}

// ---- Languages --------------------------------------------------------------------------------

struct Language {
  std::string folder;
  // The keys are the English labels that LanguageFolder asks for. A label with no entry is shown
  // in English, so a misspelt key gives an untranslated label and not an error.
  std::map<std::string, std::string> text;     // label -> translation (UTF-8)
  // A value takes effect only if its key already stands in the English table; other keys are
  // ignored without a message.
  std::map<std::string, std::string> strings;  // strings.txt overrides (UTF-8)
  // Placed before the English licence text; when empty, the English text stands alone.
  std::string licence;
};

// Every language but English names its game folder (and so its program group) in its own words,
// and its own media archive, which carries its strings.txt into the game folder.
std::vector<Language> Languages() {
  std::vector<Language> list;
  // English needs no tables: each lookup misses and gives back the label itself, and the lines of
  // strings.txt pass through unchanged.
  list.push_back({"MediaEngl", {}, {}, ""});
  list.push_back({"MediaFran",
                  {{"Install", "Installer"},
                   {"Registration", "Enregistrement"},
                   {"Readme", "Lisez-moi"},
                   {"Manual", "Manuel"},
                   {"Exit", "Quitter"},
                   {"Accept", "Accepter"},
                   {"Cancel", "Annuler"},
                   {"Browse", "Parcourir"},
                   {"Continue", "Continuer"},
                   {"Play", "Jouer"},
                   {"Uninstall", "Désinstaller"},
                   {"Licence agreement", "Contrat de licence"},
                   {"Installation options", "Options d'installation"},
                   {"Installing", "Installation"},
                   {"Graphics quality", "Qualité graphique"},
                   {"Low", "Basse"},
                   {"High", "Haute"},
                   {"Desktop shortcut", "Raccourci sur le bureau"},
                   {"Welcome", "Bienvenue"}},
                  {{"STR_APP_TITLE", "Installation de Castellan"},
                   {"PATH_GAME_DIR", "Castellan Édition"},
                   {"PATH_SOURCE3", "cd2:data4Fran.rar 120586240"},
                   {"TXT_SELECT_DIRECTORY", "Choisissez le dossier d'installation de Castellan :"},
                   {"MSG_ARE_YOU_SURE", "Voulez-vous vraiment annuler l'installation ?"}},
                  "Contrat de licence de Castellan (exemple)."});
  list.push_back({"MediaGerm",
                  {{"Install", "Installieren"},
                   {"Registration", "Registrierung"},
                   {"Readme", "Liesmich"},
                   {"Manual", "Handbuch"},
                   {"Exit", "Beenden"},
                   {"Accept", "Annehmen"},
                   {"Cancel", "Abbrechen"},
                   {"Browse", "Durchsuchen"},
                   {"Continue", "Weiter"},
                   {"Play", "Spielen"},
                   {"Uninstall", "Deinstallieren"},
                   {"Licence agreement", "Lizenzvertrag"},
                   {"Installation options", "Installationsoptionen"},
                   {"Installing", "Installation läuft"},
                   {"Graphics quality", "Grafikqualität"},
                   {"Low", "Niedrig"},
                   {"High", "Hoch"},
                   {"Desktop shortcut", "Verknüpfung auf dem Desktop"},
                   {"Welcome", "Willkommen"}},
                  {{"STR_APP_TITLE", "Castellan-Installation"},
                   {"PATH_GAME_DIR", "Castellan Königsedition"},
                   {"PATH_SOURCE3", "cd2:data4Germ.rar 120586240"},
                   {"TXT_SELECT_DIRECTORY", "Wählen Sie den Ordner für Castellan:"},
                   {"MSG_ARE_YOU_SURE", "Wollen Sie die Installation wirklich abbrechen?"}},
                  "Lizenzvertrag für Castellan (Beispiel)."});
  // The en dash in this game folder's name is a single byte in CP1252 but does not exist in ISO
  // 8859-1, so the conversion in StringsFor must really be to CP1252.
  list.push_back({"MediaItal",
                  {{"Install", "Installa"},
                   {"Registration", "Registrazione"},
                   {"Readme", "Leggimi"},
                   {"Manual", "Manuale"},
                   {"Exit", "Esci"},
                   {"Accept", "Accetto"},
                   {"Cancel", "Annulla"},
                   {"Browse", "Sfoglia"},
                   {"Continue", "Continua"},
                   {"Play", "Gioca"},
                   {"Uninstall", "Disinstalla"},
                   {"Licence agreement", "Contratto di licenza"},
                   {"Installation options", "Opzioni di installazione"},
                   {"Installing", "Installazione"},
                   {"Graphics quality", "Qualità grafica"},
                   {"Low", "Bassa"},
                   {"High", "Alta"},
                   {"Desktop shortcut", "Collegamento sul desktop"},
                   {"Welcome", "Benvenuto"}},
                  {{"STR_APP_TITLE", "Installazione di Castellan"},
                   {"PATH_GAME_DIR", "Castellan – Città"},
                   {"PATH_SOURCE3", "cd2:data4Ital.rar 120586240"},
                   {"TXT_SELECT_DIRECTORY", "Scegli la cartella di Castellan:"},
                   {"MSG_ARE_YOU_SURE", "Vuoi davvero annullare l'installazione?"}},
                  "Contratto di licenza di Castellan (esempio)."});
  // "Manual" is spelt as in English, so its entry gives the same result as the fallback.
  list.push_back({"MediaSpan",
                  {{"Install", "Instalar"},
                   {"Registration", "Registro"},
                   {"Readme", "Léame"},
                   {"Manual", "Manual"},
                   {"Exit", "Salir"},
                   {"Accept", "Aceptar"},
                   {"Cancel", "Cancelar"},
                   {"Browse", "Examinar"},
                   {"Continue", "Continuar"},
                   {"Play", "Jugar"},
                   {"Uninstall", "Desinstalar"},
                   {"Licence agreement", "Contrato de licencia"},
                   {"Installation options", "Opciones de instalación"},
                   {"Installing", "Instalando"},
                   {"Graphics quality", "Calidad gráfica"},
                   {"Low", "Baja"},
                   {"High", "Alta"},
                   {"Desktop shortcut", "Acceso directo en el escritorio"},
                   {"Welcome", "Bienvenido"}},
                  {{"STR_APP_TITLE", "Instalación de Castellan"},
                   {"PATH_GAME_DIR", "Castellan Edición"},
                   {"PATH_SOURCE3", "cd2:data4Span.rar 120586240"},
                   {"TXT_SELECT_DIRECTORY", "Elija la carpeta de Castellan:"},
                   {"MSG_ARE_YOU_SURE", "¿Seguro que desea cancelar la instalación?"}},
                  "Contrato de licencia de Castellan (ejemplo)."});
  return list;
}

// Kept to ASCII, so LanguageFolder can append it to a converted CP1252 heading without converting
// it too.
const char kEnglishLicence[] =
    "CASTELLAN SAMPLE LICENCE AGREEMENT\r\n\r\n"
    "This is the licence text of the sample disc. It stands where a game's licence would, so "
    "that the licence page has something to show and to scroll.\r\n\r\n"
    "1. You may install the sample game on as many computers as you like.\r\n"
    "2. The sample game comes without any warranty.\r\n"
    "3. Pressing Accept means you have read these lines.\r\n"
    "4. The sample artwork, music and texts were made for this disc and may be shared freely.\r\n"
    "5. Saved games, player names and settings stay on your computer.\r\n"
    "6. The uninstaller removes the game and everything the installer recorded.\r\n"
    "7. The online service of the sample game runs on your own computer only.\r\n"
    "8. The manual and the readme describe the sample game, not a real one.\r\n"
    "9. Registration is optional; the sample game plays the same without it.\r\n"
    "10. Additional programs offered after a restart may be declined.\r\n"
    "11. You may copy the sample disc for friends and colleagues.\r\n"
    "12. These terms are governed by common sense.\r\n\r\n"
    "Thank you for trying Castellan.\r\n";

// strings.txt of one language: the English table with the language's values, in CP1252.
std::string StringsFor(const std::string& english, const Language& language) {
  // If the code page cannot be found, the lines keep their English values instead of receiving
  // UTF-8 bytes.
  const auto cp1252 = platform::codepage::CodePage::Find(1252);
  std::string out;
  std::size_t start = 0;
  while (start < english.size()) {
    std::size_t end = english.find('\n', start);
    if (end == std::string::npos) end = english.size();
    // The line keeps its line end. For "A\tb\nC\td" the first pass takes four characters and moves
    // to 4. The second finds no line end, sets end to 7, takes the last three characters and moves
    // start to 8, which ends the loop.
    std::string line = english.substr(start, end - start + 1);
    start = end + 1;
    const auto tab = line.find('\t');
    // Lines without a tab, such as blank ones, have no key and are copied as they are.
    if (tab != std::string::npos) {
      auto found = language.strings.find(line.substr(0, tab));
      if (found != language.strings.end() && cp1252) {
        // The old value is dropped together with its line end, so the line end has to be added
        // again. Everything after the first tab is replaced, further tabs included.
        line = line.substr(0, tab + 1) + cp1252->FromUtf8(found->second) + "\r\n";
      }
    }
    out += line;
  }
  return out;
}

// Writes one language's pictures and texts. It carries on after a failed file and reports the
// failure at the end through ok.
bool LanguageFolder(const Language& language, const std::string& english_strings) {
  const std::string& f = language.folder;
  auto t = [&](const std::string& label) {
    auto found = language.text.find(label);
    return found == language.text.end() ? label : found->second;
  };
  bool ok = true;
  // The entries are 21 high but only 20 apart, so neighbouring highlights share a row: the first
  // covers rows 308 to 328 and the second starts at 328.
  ok = Menu(f, "back_install.tga", t("Welcome"),
            {{0, 308, 215, 21, t("Install"), "text_install_install.tga"},
             {0, 328, 215, 21, t("Registration"), "text_install_registration.tga"},
             {0, 348, 215, 21, t("Readme"), "text_install_readme.tga"},
             {0, 368, 215, 21, t("Manual"), "text_install_manual.tga"},
             {0, 388, 215, 21, t("Exit"), "text_install_exit.tga"}}) &&
       ok;
  ok = Menu(f, "back_play.tga", t("Welcome"),
            {{0, 308, 215, 21, t("Play"), "text_play_play.tga"},
             {0, 328, 215, 21, t("Registration"), "text_play_registration.tga"},
             {0, 348, 215, 21, t("Manual"), "text_play_manual.tga"},
             {0, 368, 215, 21, t("Uninstall"), "text_play_uninstall.tga"},
             {0, 388, 215, 21, t("Exit"), "text_play_exit.tga"}}) &&
       ok;
  // The lambda must not capture anything, as Menu takes a plain function pointer.
  ok = Menu(f, "back_license.tga", t("Licence agreement"),
            {{146, 336, 125, 20, t("Accept"), "text_license_accept.tga"},
             {281, 336, 125, 20, t("Cancel"), "text_license_cancel.tga"}},
            [](Canvas& c) {
              // The panel ends at row 315, above the buttons that start at 336, so it hides
              // neither label. The frame follows the fill because the fill covers the border
              // pixels too.
              c.Fill(20, 115, 505, 201, {30, 8, 6});
              c.Frame(20, 115, 505, 201, {150, 110, 60});
            }) &&
       ok;
  {
    // The label beside the tick box needs t(), which a lambda without captures cannot reach, so
    // this page is put together here and not by Menu.
    Canvas back = Background(t("Installation options"), {{79, 339, 125, 20, t("Install"), ""},
                                                         {213, 339, 125, 20, t("Browse"), ""},
                                                         {346, 339, 125, 20, t("Cancel"), ""}});
    back.Frame(160, 270, 20, 20, kDim);
    // The box ends at column 179, so starting at 188 leaves a gap of eight pixels.
    back.Text(t("Desktop shortcut"), 188, 272, 13, kDim);
    back.Fill(75, 311, 405, 20, {30, 8, 6});
    back.Frame(75, 311, 405, 20, {150, 110, 60});
    ok = back.Write(f + "\\back_options.tga") && ok;
    // These rectangles repeat the ones given to Background above and must be changed with them, or
    // the lit labels would no longer lie over the dimmed ones.
    for (const Entry& e : {Entry{79, 339, 125, 20, t("Install"), "text_options_install.tga"},
                           Entry{213, 339, 125, 20, t("Browse"), "text_options_browse.tga"},
                           Entry{346, 339, 125, 20, t("Cancel"), "text_options_cancel.tga"}}) {
      ok = Highlight(f, e) && ok;
    }
  }
  ok = Menu(f, "back_progress.tga", t("Installing"),
            {{211, 336, 128, 20, t("Cancel"), "text_progress_cancel.tga"}},
            [](Canvas& c) {
              c.Frame(3, 109, 544, 163, {150, 110, 60});
              // The trough is 441 by 20, the same size as progress_bar.tga below; change both
              // together.
              c.Fill(55, 307, 441, 20, {30, 8, 6});
            }) &&
       ok;
  {
    Canvas back = Background(t("Graphics quality"), {{212, 339, 128, 20, t("Continue"), ""}});
    back.Frame(243, 270, 20, 20, kDim);
    // The label starts at 173, 70 pixels left of its box, and is not fitted to that space: a
    // longer translation would run into the box. The label for the other box stands on its right,
    // at 410, where it has more room.
    back.Text(t("Low"), 243 - 10 - 60, 272, 13, kDim);
    back.Frame(382, 270, 20, 20, kDim);
    back.Text(t("High"), 382 + 28, 272, 13, kDim);
    ok = back.Write(f + "\\back_quality.tga") && ok;
    ok = Highlight(f, {212, 339, 128, 20, t("Continue"), "text_quality_continue.tga"}) && ok;
  }
  // The install menu's logo, drawn over the page at (0, 0).
  {
    // Width, height on the page, size and face of the text match the title in Background, so the
    // brighter title lies exactly over the dimmer one when drawn at (0, 0).
    Canvas logo(550, 110, true);
    logo.Text("CASTELLAN", -1, 18, 40, {255, 230, 160, 255}, Face::Serif);
    ok = logo.Write(f + "\\logoR.tga") && ok;
  }
  // The widgets' own pictures.
  {
    Canvas mark(20, 20, true);
    // The short stroke goes down from (4, 9) to (9, 14), and the long one climbs from there to
    // (18, 5). With blocks two pixels wide the mark ends at column 19, just inside the picture.
    for (int i = 0; i < 6; ++i) mark.Fill(4 + i, 9 + i, 2, 2, {255, 222, 140, 255});
    for (int i = 0; i < 10; ++i) mark.Fill(9 + i, 14 - i, 2, 2, {255, 222, 140, 255});
    ok = mark.Write(f + "\\text_icon_on.tga") && ok;
    Canvas caret(2, 14, true);
    caret.Fill(0, 0, 2, 14, {255, 222, 140, 255});
    ok = caret.Write(f + "\\edit_cursor.tga") && ok;
    Canvas scroller(22, 27, true);
    scroller.Fill(0, 0, 22, 27, {150, 110, 60, 255});
    ok = scroller.Write(f + "\\scroller.tga") && ok;
    Canvas bar(441, 20, false);
    bar.Gradient({220, 170, 80}, {140, 80, 30});
    ok = bar.Write(f + "\\progress_bar.tga") && ok;
  }
  const auto cp1252 = platform::codepage::CodePage::Find(1252);
  // Only the translated heading needs converting. The full English text follows it in each
  // language, so the licence page has enough to scroll.
  const std::string licence =
      language.licence.empty() ? std::string(kEnglishLicence)
                               : cp1252->FromUtf8(language.licence) + "\r\n\r\n" + kEnglishLicence;
  ok = static_cast<bool>(platform::files::WriteFileAtomic(fs::path(f) / "license.txt", licence)) &&
       ok;
  // The file is built from the whole English table, so it has the same keys in the same order in
  // each language.
  ok = static_cast<bool>(platform::files::WriteFileAtomic(fs::path(f) / "strings.txt",
                                                          StringsFor(english_strings, language))) &&
       ok;
  return ok;
}

bool MainMedia() {
  bool ok = true;
  // names and labels are read with the same index, so their order must agree. The labels are
  // decoded as UTF-8 when drawn, while the file names stay ASCII.
  const char* names[] = {"english", "french", "german", "italian", "spanish"};
  const char* labels[] = {"English", "Français", "Deutsch", "Italiano", "Español"};
  std::vector<Entry> entries;
  for (int i = 0; i < 5; ++i) {
    entries.push_back(
        {0, 308 + 20 * i, 126, 21, labels[i], std::string("text_language_") + names[i] + ".tga"});
  }
  // Shares its row with the last language but starts at 404, well to the right of it, and ends at
  // the page's edge: 404 + 146 = 550.
  entries.push_back({404, 388, 146, 21, "Exit / Quitter", "text_language_exit.tga"});
  ok = Menu("MainMedia", "back_language.tga", "Choose your language", entries) && ok;

  const Colour hues[10] = {{120, 40, 30}, {40, 90, 120},  {60, 110, 50}, {130, 100, 30},
                           {90, 50, 120}, {30, 110, 110}, {140, 60, 90}, {80, 80, 80},
                           {150, 80, 40}, {50, 60, 140}};
  for (int i = 0; i < 10; ++i) {
    Canvas slide(542, 161, false);
    // Fades to a quarter of the hue, so red 120 ends at 30.
    slide.Gradient(hues[i], {hues[i].r / 4, hues[i].g / 4, hues[i].b / 4});
    // Six squares 80 apart, with every second one 20 lower. The last starts at 440 and ends at
    // 499, inside the 542-pixel slide; the number is drawn after them and so lies on top.
    for (int k = 0; k < 6; ++k) slide.Frame(40 + k * 80, 30 + (k % 2) * 20, 60, 60, kTitle);
    slide.Text(std::to_string(i + 1), -1, 40, 64, kTitle, Face::SansBold);
    char name[32];
    // Gives installfr_01 to installfr_10. The longest name takes 26 characters and its end mark,
    // which fits the buffer of 32.
    std::snprintf(name, sizeof name, "MainMedia\\installfr_%02d.tga", i + 1);
    ok = slide.Write(name) && ok;
  }
  // The logoR.tga written here is a small opaque picture in MainMedia, not the transparent 550 by
  // 110 title of the same name in each language folder.
  const char* logos[3] = {"logoL", "logoM", "logoR"};
  const char* logo_text[3] = {"Tarnwell Works", "CASTELLAN", "Sample disc"};
  for (int i = 0; i < 3; ++i) {
    Canvas logo(200, 36, false);
    logo.Gradient({40, 10, 8}, {20, 5, 4});
    logo.Text(logo_text[i], -1, 9, 14, kDim);
    ok = logo.Write(std::string("MainMedia\\") + logos[i] + ".tga") && ok;
  }
  return ok;
}

}  // namespace

// Ends with 2 for wrong usage, 1 when anything could not be read or written, and 0 otherwise.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_disc FOLDER ENGLISH_STRINGS_TXT\n");
    return 2;
  }
  // Must be read before the current folder changes, or a relative path to the table would be
  // looked up inside the disc folder.
  const auto english = platform::files::ReadFile(argv[2]);
  if (!english) {
    std::fprintf(stderr, "make_disc: cannot read %s\n", argv[2]);
    return 1;
  }
  std::error_code error;
  fs::create_directories(argv[1], error);
  // This call sets error anew, so a folder that could not be created is noticed here, when
  // entering it fails. From here on the relative paths in the functions above lead into the disc
  // folder.
  fs::current_path(argv[1], error);
  if (error) {
    std::fprintf(stderr, "make_disc: cannot enter %s\n", argv[1]);
    return 1;
  }
  bool ok = MainMedia();
  ok = Documents() && ok;
  for (const Language& language : Languages()) ok = LanguageFolder(language, *english) && ok;
  // The marker is an empty file, and it is written even when an earlier step failed; only the exit
  // code tells whether the disc is complete.
  ok = static_cast<bool>(platform::files::WriteFileAtomic("cd1", "")) && ok;
  return ok ? 0 : 1;
}
