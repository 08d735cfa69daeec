// Loading a map from the cache: colours, zoom levels, their fonts, the nations map with the
// nations' label positions, the date (and the request for the updates since), the names.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "host/heap.h"
#include "sxpbrowser/bmp/bmp_files.h"
#include "sxpbrowser/commands/cache_names.h"
#include "sxpbrowser/commands/page_files.h"
#include "sxpbrowser/commands/run_command.h"
#include "sxpbrowser/fonts/find_font.h"
#include "sxpbrowser/map/map_view.h"
#include "sxpbrowser/pages/cache_files.h"

namespace sxpbrowser {
namespace {

constexpr int kMaxLevelFile = 100;
constexpr int kMaxColours = 255;
constexpr int kNoNation = 255;
constexpr int kLabelRows = 8;  // a label needs the same nation in eight rows
constexpr std::size_t kMaxNameLength = 253;

std::string CacheName(const MapView& map, const char* suffix) {
  return std::string(map.name) + suffix;
}

// The host's name of a map file of the cache, or empty when the map's name would lead out of
// the cache or the file is not one a page may have (a pipe would block the host's reader).
std::string MapFilePath(const MapView& map, const std::string& suffix) {
  const std::string name = std::string(map.name) + suffix;
  const auto path = sxpbrowser::CachePath(name);
  if (!path || !MayPageHave(*path)) return {};
  return "Internet\\Cash\\" + name;
}

// The whitespace-separated words of `text`.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (true) {
    at = text.find_first_not_of(" \t\r\n\v\f", at);
    if (at == std::string::npos) return words;
    // The last word may end with the text, where the search returns npos; the smaller value then
    // is the text's size.
    const std::size_t end = std::min(text.find_first_of(" \t\r\n\v\f", at), text.size());
    words.push_back(text.substr(at, end - at));
    at = end;
  }
}

std::optional<long> DecimalWord(const std::string& word) {
  char* end = nullptr;
  const long value = std::strtol(word.c_str(), &end, 10);
  // Only a word without a leading number fails; "12x" still gives 12.
  if (end == word.c_str()) return std::nullopt;
  return value;
}

// Reads three numbers per nation, for nations 0 to 254. A word that is no number ends the reading
// but keeps the triples before it, and one or two words left at the end are ignored. Without the
// file the colours stay zero from Clear.
void LoadColours(MapView& map) {
  const auto text = ReadCacheFile(CacheName(map, ".colors"));
  if (!text) return;
  const auto words = Words(*text);
  for (std::size_t i = 0; i / 3 < kMaxColours && i + 2 < words.size(); i += 3) {
    const auto r = DecimalWord(words[i]), g = DecimalWord(words[i + 1]),
               b = DecimalWord(words[i + 2]);
    if (!r || !g || !b) break;
    map.colours[i / 3][0] = static_cast<std::uint8_t>(*r);
    map.colours[i / 3][1] = static_cast<std::uint8_t>(*g);
    map.colours[i / 3][2] = static_cast<std::uint8_t>(*b);
  }
  std::memset(map.colours[kNoNation], 255, 3);
}

// Missing or unreadable numbers are skipped, so a level's index can differ from its file number:
// files 0, 3 and 7 become levels 0, 1 and 2, with 7 as the base level.
void LoadLevels(MapView& map) {
  std::vector<ZoomLevel> found;
  for (int n = 0; n <= kMaxLevelFile; ++n) {
    ZoomLevel level{};
    bmp::BmpHeader header{};
    const std::string path = MapFilePath(map, "_" + std::to_string(n) + ".bmp");
    if (path.empty() || !bmp::ReadBmp8Palette(path.c_str(), &header, &level.pixels, level.palette))
      continue;
    level.width = header.width;
    level.height = header.height;
    level.fileNumber = n;
    level.loaded = 1;
    found.push_back(level);
  }
  if (found.empty()) return;
  map.levelCount = static_cast<int>(found.size());
  map.levels =
      static_cast<ZoomLevel*>(_ExMalloc(map.levelCount * static_cast<int>(sizeof(ZoomLevel))));
  // The copied records take over the pixel blocks. The array itself must come from the host heap
  // because Clear frees it with _ExFree.
  std::memcpy(static_cast<void*>(map.levels), found.data(), found.size() * sizeof(ZoomLevel));
}

// Word i names the font of level i, so the levels must be loaded first. Without the file hasFont
// stays 0 and Draw writes no names.
void LoadFonts(MapView& map, Browser* browser) {
  const auto text = ReadCacheFile(CacheName(map, ".fonts"));
  if (!text) return;
  const auto words = Words(*text);
  for (int i = 0; i < map.levelCount; ++i) {
    ZoomLevel& level = map.levels[i];
    if (static_cast<std::size_t>(i) < words.size()) {
      // Copies at most 15 characters; the zeroed record supplies the terminator.
      std::strncpy(level.fontCode, words[i].c_str(), sizeof level.fontCode - 1);
    }
    level.font = *FindFont(browser, level.fontCode);
    level.hasFont = 1;
  }
}

// The middle of each nation's longest run of pixels that hold the nation in eight rows.
void FindLabels(MapView& map) {
  int best[256] = {};
  const int width = map.nationsWidth;
  const std::uint8_t* nations = map.nations;
  int run_value = kNoNation, run_length = 0, run_start = 0, run_end = 0;
  // Stops where eight rows still fit, so the reads below stay inside the map. A map lower than
  // eight rows gets no labels.
  for (int row = 0; row <= map.nationsHeight - kLabelRows; ++row) {
    for (int column = 0; column < width; ++column) {
      int v = nations[static_cast<std::size_t>(row) * width + column];
      // v keeps the nation only if the seven pixels below match it; one difference turns it into
      // kNoNation, which breaks the run.
      for (int below = 1; below < kLabelRows && v != kNoNation; ++below) {
        if (nations[static_cast<std::size_t>(row + below) * width + column] != v) v = kNoNation;
      }
      if (v == run_value && v != kNoNation) {
        ++run_length;
        run_end = column;
        continue;
      }
      // Only a longer run replaces the stored one, so the first of equal length wins. A run from
      // column 10 to 19 puts the label at column 14, and four rows below the top row lies in the
      // middle of the eight.
      if (run_value != kNoNation && run_length > best[run_value]) {
        best[run_value] = run_length;
        map.labelX[run_value] = (run_start + run_end) / 2;
        map.labelY[run_value] = row + 4;
      }
      run_value = v;
      run_length = 1;
      run_start = run_end = column;
    }
  }
  for (int n = 0; n < 256; ++n) map.hasLabel[n] = best[n] > 0;
}

void LoadNations(MapView& map) {
  std::memset(map.labelX, 0, sizeof map.labelX);
  std::memset(map.labelY, 0, sizeof map.labelY);
  std::memset(map.hasLabel, 0, sizeof map.hasLabel);
  bmp::BmpHeader header{};
  const std::string path = MapFilePath(map, "_nations.bmp");
  if (path.empty() || !bmp::ReadBmp8(path.c_str(), &header, &map.nations)) return;
  map.nationsWidth = header.width;
  map.nationsHeight = header.height;
  FindLabels(map);
}

void LoadNames(MapView& map) {
  const auto text = ReadCacheFile(CacheName(map, ".nations"));
  if (!text) return;
  std::size_t at = 0;
  // Line n names nation n, so an empty line still uses up its number and stores an empty name.
  // Names longer than 253 characters are cut, but the next one still starts after the line's real
  // end.
  for (int n = 0; n < 256 && at < text->size(); ++n) {
    std::size_t end = text->find('\n', at);
    if (end == std::string::npos) end = text->size();
    const std::string line = text->substr(at, std::min(end - at, kMaxNameLength));
    map.nationNames[n] = static_cast<char*>(_ExMalloc(static_cast<int>(line.size()) + 1));
    std::memcpy(map.nationNames[n], line.c_str(), line.size() + 1);
    at = end + 1;
  }
}

}  // namespace

void MapView::RequestUpdates(Browser* browser) {
  if (name[0] == '\0') return;
  const auto text = ReadCacheFile(CacheName(*this, ".date"));
  if (!text) return;
  // This must hold the cached version before an answer is applied: ApplyUpdate takes only blocks
  // whose old date equals it.
  date = static_cast<std::uint32_t>(std::strtoul(text->c_str(), nullptr, 10));
  // The server speaks the date as a signed number.
  const std::string request =
      "TW|mupdate&" + std::string(name) + "\\00&" + std::to_string(static_cast<int>(date)) + "\\00";
  RunCommand(browser, request.c_str());
}

// Replaces whatever map was loaded. Name and viewport are saved because Clear zeroes the whole
// record; centre, level and map objects start again from zero. An empty name leaves the map empty.
void MapView::Load(Browser* browser) {
  char kept_name[sizeof name];
  std::memcpy(kept_name, name, sizeof name);
  const MapRect kept_viewport = viewport;
  Clear();
  std::memcpy(name, kept_name, sizeof name);
  viewport = kept_viewport;
  if (name[0] == '\0') return;

  LoadColours(*this);
  LoadLevels(*this);
  LoadFonts(*this, browser);
  LoadNations(*this);
  // Comes after LoadNations because ApplyUpdate ignores blocks while there is no nations map to
  // change.
  RequestUpdates(browser);
  LoadNames(*this);
}

}  // namespace sxpbrowser
