// Seeds of the text readers:
//   fuzz_strtable/       the sample strings.txt (ANSI), its first lines as UTF-16LE, and lines
//                        of the odd kinds the reader takes (a blank key end, no value, a line
//                        longer than one read piece)
//   fuzz_msgbox_text/    box formats with every directive and MsgBox.exe argument vectors of one
//                        and two buttons, in the target's form
//   fuzz_zep_page_click/ each sample page with a click command, and a page filled in from
//                        cache fragments, in the target's form (source, click, cache files)
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/seeds/seed_files.h"
#include "platform/files.h"

namespace fuzz_seeds {
namespace {

namespace fs = std::filesystem;

std::string Joined(const std::vector<std::string>& pieces) {
  std::string joined;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) joined += '\0';
    joined += pieces[i];
  }
  return joined;
}

// The first `lines` lines of an ASCII text as UTF-16LE, with the byte order mark.
std::string Utf16Lines(std::string_view text, int lines) {
  std::string wide = "\xFF\xFE";
  for (char c : text) {
    wide += c;
    wide += '\0';
    if (c == '\n' && --lines == 0) break;
  }
  return wide;
}

void WriteStrings(SeedFiles& seeds, const fs::path& strings) {
  constexpr char kTarget[] = "fuzz_strtable";
  auto text = platform::files::ReadFile(strings);
  if (!text) return seeds.Fail(text.error());
  seeds.Put(kTarget, "strings.txt", *text);
  seeds.Put(kTarget, "strings_utf16.txt", Utf16Lines(*text, 12));
  seeds.Put(kTarget, "odd_lines.txt",
            "STR_APP_TITLE Title with blanks\r\n\tvalue without a key\r\nKEY_ONLY\r\n\r\n"
            "DEL_FILE_NAME_0\t\t  Data\\a.pak\r\r\n" +
                std::string("LONG\t") + std::string(3000, 'x') + "\nLAST\tend");
}

void WriteBoxes(SeedFiles& seeds) {
  constexpr char kTarget[] = "fuzz_msgbox_text";
  const std::vector<std::string> two_buttons = {"2",
                                                "\"Castellan Setup\"",
                                                "(10,10,300,20)",
                                                "\"Insert the second disc.\"",
                                                "(10,40,300,60)",
                                                "\"OK\"",
                                                "(10,110,80,24)",
                                                "\"Cancel\"",
                                                "(100,110,80,24)"};
  std::vector<std::string> pieces = {"Cannot open %s (error %d, %x).%% %ls %hs %ws %i %u %S"};
  pieces.insert(pieces.end(), two_buttons.begin(), two_buttons.end());
  seeds.Put(kTarget, "two_buttons", Joined(pieces));
  seeds.Put(kTarget, "one_button",
            Joined({"\xe9t\xe9 \x01\x3d\xd8\x01\x01\xde: %s%", "1", "\"R\xe9sum\xe9\"", "(0,0,1,1)",
                    "Unquoted \"message\"", "(-5,-5,10,10)", "\"\"", "(1,2,3)", "-42"}));
}

void WriteClicks(SeedFiles& seeds, const std::vector<fs::path>& pages) {
  constexpr char kTarget[] = "fuzz_zep_page_click";
  const char* clicks[] = {"TW|open&second.zep&<#WinW#>&<#WinH#>",
                          "TW|row&<%side>&<%name>&<@%side>"};
  int made = 0;
  for (const fs::path& page : pages) {
    auto source = platform::files::ReadFile(page);
    if (!source) return seeds.Fail(source.error());
    for (const char* click : clicks) {
      seeds.Put(kTarget, page.stem().string() + "_" + std::to_string(made++),
                Joined({*source, click}));
    }
  }
  // Fragments: the page's box comes from one cache file, its text from another that holds a
  // fragment of its own; the click attaches a cache file that a variable names.
  seeds.Put(kTarget, "fragments",
            Joined({"~head~\n#txt[%t](%main[x:20,y:20,w:400,h:24],{TW|open&p.zep},\"~body~\")\n"
                    "#cbb(%main[x:20,y:60,w:160,h:22],{%f},Internet\\Cash\\n.txt,South,1)",
                    "TW|get&<%f>&<@%f>", "~head~.txt", "#ebox[%main](x:0,y:0,x1:639,y1:479)",
                    "~body~.txt", "Text with ~inner~ in it", "~inner~.txt", "a fragment", "n.txt",
                    "attached bytes"}));
}

}  // namespace

void WriteTextSeeds(SeedFiles& seeds, const fs::path& strings, const std::vector<fs::path>& pages) {
  WriteStrings(seeds, strings);
  WriteBoxes(seeds);
  WriteClicks(seeds, pages);
}

}  // namespace fuzz_seeds
