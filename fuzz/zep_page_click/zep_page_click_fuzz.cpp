// A page on its whole road: the source with its fragments filled in from cache files, parsed
// into boxes and elements, then a click command filled in and routed (its LW commands run in
// the browser). The input is NUL-separated parts: the page source, the click command, then
// pairs of a cache file name and its bytes (at most eight files; names that would leave the
// cache folder are refused, as for any page). No server is bound: requests go nowhere.
//
// Run with a time limit per input (scripts/fuzz passes -timeout): every step must end in
// bounded time, however the fragments name each other.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "host/heap.h"
#include "outside/engine_host/gp_format.h"
#include "platform/files.h"
#include "sxpbrowser/browser.h"
#include "sxpbrowser/commands/cache_names.h"
#include "sxpbrowser/commands/run_command.h"
#include "sxpbrowser/elements/element_registry.h"
#include "sxpbrowser/pages/cache_files.h"
#include "sxpbrowser/pages/zep_page.h"

namespace {

namespace fs = std::filesystem;
using namespace sxpbrowser;

constexpr int kMaxCacheFiles = 8;
constexpr int kPolls = 6;  // enough for fragments, a request, the last pass and the parse

fs::path g_root;

std::vector<std::string_view> Parts(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string_view> parts;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  for (;;) {
    std::size_t end = rest.find('\0');
    parts.push_back(rest.substr(0, end));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return parts;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Fragments and commands read and write cache files: they go under a private current folder.
  g_root = fs::temp_directory_path() / ("castellan-fuzz-click-" + std::to_string(::getpid()));
  fs::create_directories(g_root / "Internet" / "Cash");
  fs::current_path(g_root);
  sxpbrowser::SetGameFolderForTesting(g_root);
  std::atexit([] {
    std::error_code error;
    fs::current_path(fs::temp_directory_path(), error);
    fs::remove_all(g_root, error);
  });
  std::vector<engine_host::gp::Frame> frames(16, {1, 1, {0}});
  fs::create_directories(g_root / "Internet" / "pix");
  fs::create_directories(g_root / "Interface");
  for (const char* name : {"Internet/pix/i_bor0.gp", "Interface/_Slider.gp"}) {
    if (!platform::files::WriteFileAtomic(g_root / name, engine_host::gp::Encode(frames)).ok()) {
      std::abort();
    }
  }
  BuildElementRegistry();
  for (int i = 0; i < 8; ++i) g_Browsers[i].number = i;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string_view> parts = Parts(data, size);
  std::error_code error;
  fs::remove_all(g_root / "Internet" / "Cash", error);
  fs::create_directories(g_root / "Internet" / "Cash", error);
  for (std::size_t i = 2; i + 1 < parts.size() && i < 2 + 2 * kMaxCacheFiles; i += 2) {
    WriteCacheFile(parts[i], parts[i + 1]);
  }

  Browser& browser = g_Browsers[0];
  browser.SetRect(0, 0, 639, 479);
  ZepPage* page = browser.CreatePage("TW|open&p.zep", "21");
  const std::string source(parts[0]);
  page->sourceCapacity = static_cast<int>(source.size()) + 1;
  page->source = static_cast<char*>(_ExMalloc(page->sourceCapacity));
  std::memcpy(page->source, source.c_str(), source.size() + 1);

  // Commands of the page (#exec, timers) may replace or close it: only the browser is kept.
  for (int poll = 0; poll < kPolls; ++poll) {
    if (ZepPage* current = browser.CurrentPage()) current->Process();
  }
  if (parts.size() > 1) {
    const std::string click(parts[1]);
    RunCommand(&browser, click.c_str());
  }
  if (ZepPage* current = browser.CurrentPage()) current->Process();

  browser.Close();
  return 0;
}
