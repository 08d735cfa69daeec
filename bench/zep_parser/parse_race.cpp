// Page parsing and element building against libxml2's HTML parser on an equivalent page (the
// same text and element count), and the growth of our time per byte from 64 KiB to 1 MiB on
// the two shapes that expose a search per element: every element placed relative to the
// first one, and one box per element. Each row races its peer in the same run.
//   parse+build vs libxml2, <size>          ZepPage::Parse + DropLayout / htmlReadMemory +
//                                            xmlFreeDoc, per byte            goal <= 0.5
//   per byte 1 MiB vs 64 KiB, <shape>       our time per byte at 1 MiB / at 64 KiB,
//                                            1.0 is linear                   goal <= 1.3
#include <benchmark/benchmark.h>
#include <libxml/HTMLparser.h>

#include <cstdio>
#include <string>

#include "bench/page/page.h"
#include "bench/race/race.h"
#include "outside/engine_host/gp_format.h"
#include "platform/testing.h"
#include "sxpbrowser/pages/zep_page.h"
#include "sxpbrowser/tests/scoped_game_folder.h"

namespace {

using namespace sxpbrowser;

constexpr int kKiB = 1 << 10;
constexpr int kMiB = 1 << 20;
constexpr int kElementsPerMiB = 5000;
constexpr int kPairs = 21;

enum class Shape {
  FromFirst,  // every element placed below the first element of the page
  BoxEach,    // every element in a box of its own
};

// A ZEP page of about `bytes` bytes with kElementsPerMiB elements per MiB, comments filling
// the space between them; and the HTML page with the same text and element count.
struct Pages {
  std::string zep, html;
};

Pages MakePages(int bytes, Shape shape) {
  Pages pages;
  pages.zep =
      "#def_box(Internet\\pix\\i_bor0,0,1,2,3,7,6,5,4,1,1,2,2)\n"
      "#box[%main](x:0,y:0,w:100%,h:100%)\n";
  pages.html =
      "<html><head><title>page</title></head><body>\n"
      "<div id=\"main\" style=\"x:0;y:0;w:100%;h:100%\">\n";
  const int elements =
      std::max(1, static_cast<int>(static_cast<long>(kElementsPerMiB) * bytes / kMiB));
  const int per_element = bytes / elements;
  for (int i = 0; i < elements; ++i) {
    const std::string n = std::to_string(i);
    std::string box = "%main";
    if (shape == Shape::BoxEach) {
      box = "%b" + n;
      pages.zep += "#box[" + box + "](x:0,y:0,w:100%,h:100%)";
      pages.html += "<div id=\"b" + n + "\" style=\"x:0;y:0;w:100%;h:100%\">";
    }
    pages.zep += "#txt[%e" + n + "](" + box + "[x:10,y:%e0+2,w:50%,h:20],{TW|open&p" + n +
                 ".zep},\"item " + n + "\",x)\n";
    pages.html += "<a id=\"e" + n + "\" style=\"x:10;y:e0+2;w:50%;h:20\" href=\"TW|open&amp;p" + n +
                  ".zep\">item " + n + "</a>\n";
    if (shape == Shape::BoxEach) pages.html += "</div>";
    for (std::string* text : {&pages.zep, &pages.html}) {
      const int rest = (i + 1) * per_element - static_cast<int>(text->size()) - 9;
      if (text == &pages.zep && rest > 0) *text += "// " + std::string(rest, 'c') + "\n";
      if (text == &pages.html && rest > 0) *text += "<!-- " + std::string(rest - 3, 'c') + " -->\n";
    }
  }
  pages.html += "</div></body></html>\n";
  return pages;
}

// A game folder with the border picture the pages use, as the game has it.
struct GameFolder {
  GameFolder() : cwd(dir.path()) {
    std::vector<engine_host::gp::Frame> frames(12, {4, 4, std::vector<std::uint16_t>(16, 0)});
    platform::testing::WriteBytes(dir / "Internet" / "pix" / "i_bor0.gp",
                                  engine_host::gp::Encode(frames));
  }
  platform::testing::TempDir dir;
  sxpbrowser::testing::ScopedGameFolder cwd;
};

// A page that the race parses again and again.
struct Page : bench::OnePage {
  // Parses the page and drops what it built, `times` times.
  void ParseAndDrop(int times) {
    for (int i = 0; i < times; ++i) {
      if (page->Parse() != -1) std::fprintf(stderr, "the page did not parse\n");
      page->DropLayout();
    }
  }
};

void ReadHtml(const std::string& text, int times) {
  for (int i = 0; i < times; ++i) {
    htmlDocPtr doc = htmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, "UTF-8",
                                    HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
    if (doc == nullptr) std::fprintf(stderr, "libxml2 did not parse the page\n");
    xmlFreeDoc(doc);
  }
}

// Enough repetitions of a small page that one measurement lasts milliseconds.
int Repetitions(int bytes) {
  return std::max(1, 256 * kKiB / bytes);
}

void BM_ParseVsLibxml2(benchmark::State& state) {
  const int bytes = static_cast<int>(state.range(0));
  const Pages pages = MakePages(bytes, Shape::FromFirst);
  const int times = Repetitions(bytes);
  GameFolder folder;
  Page page;
  page.SetSource(pages.zep);
  for (auto _ : state) {
    bench::RaceResult result =
        bench::Race(kPairs,
                    {[&] { return bench::Seconds([&] { page.ParseAndDrop(times); }); },
                     double(times) * pages.zep.size()},
                    {[&] { return bench::Seconds([&] { ReadHtml(pages.html, times); }); },
                     double(times) * pages.html.size()});
    bench::Report(state, "parse+build vs libxml2, " + std::to_string(bytes / kKiB) + " KiB", result,
                  0.5, 1e9, "ns/byte");
  }
}
BENCHMARK(BM_ParseVsLibxml2)
    ->Arg(kKiB)
    ->Arg(4 * kKiB)
    ->Arg(16 * kKiB)
    ->Arg(64 * kKiB)
    ->Arg(256 * kKiB)
    ->Arg(kMiB)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_GrowthPerByte(benchmark::State& state) {
  const Shape shape = static_cast<Shape>(state.range(0));
  const Pages large = MakePages(kMiB, shape);
  const Pages small = MakePages(64 * kKiB, shape);
  const int times = Repetitions(64 * kKiB);
  GameFolder folder;
  Page large_page, small_page;
  large_page.SetSource(large.zep);
  small_page.SetSource(small.zep);
  for (auto _ : state) {
    bench::RaceResult result =
        bench::Race(kPairs,
                    {[&] { return bench::Seconds([&] { large_page.ParseAndDrop(1); }); },
                     double(large.zep.size())},
                    {[&] { return bench::Seconds([&] { small_page.ParseAndDrop(times); }); },
                     double(times) * small.zep.size()});
    bench::Report(
        state,
        std::string("per byte 1 MiB vs 64 KiB, ") +
            (shape == Shape::FromFirst ? "elements placed from the first" : "one box per element"),
        result, 1.3, 1e9, "ns/byte");
  }
}
BENCHMARK(BM_GrowthPerByte)
    ->Arg(static_cast<int>(Shape::FromFirst))
    ->Arg(static_cast<int>(Shape::BoxEach))
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
