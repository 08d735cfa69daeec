// Feeds arbitrary bytes to the page poll as a page source: fragments, the parser with every
// directive and the real element registry, boxes and placement on the recording engine
// stand-in. Sources are cut at their first NUL, as a page's source is.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/heap.h"
#include "outside/engine_host/gp_format.h"
#include "platform/files.h"
#include "sxpbrowser/commands/cache_names.h"
#include "sxpbrowser/elements/element_registry.h"
#include "sxpbrowser/pages/page_box.h"
#include "sxpbrowser/pages/zep_page.h"

namespace {

std::filesystem::path g_root;

using namespace sxpbrowser;

void FreePage(ZepPage* page) {
  for (int i = 0; i < page->boxCount; ++i) FreePageBox(page->boxes[i]);
  _ExFree(page->boxes);
  _ExFree(page->source);
  _ExFree(page->resizeCommand);
  _ExFree(page);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Directives write cache files: they go under a private current folder.
  g_root =
      std::filesystem::temp_directory_path() / ("castellan-fuzz-zep-" + std::to_string(::getpid()));
  std::filesystem::create_directories(g_root / "Internet" / "Cash");
  std::filesystem::current_path(g_root);
  sxpbrowser::SetGameFolderForTesting(g_root);
  std::atexit([] {
    std::error_code error;
    std::filesystem::current_path(std::filesystem::temp_directory_path(), error);
    std::filesystem::remove_all(g_root, error);
  });
  // Border and scroll bar pictures, so that boxes make every widget they can.
  std::vector<engine_host::gp::Frame> frames(16, {1, 1, {0}});
  std::filesystem::create_directories(g_root / "Internet" / "pix");
  std::filesystem::create_directories(g_root / "Interface");
  for (const char* name : {"Internet/pix/i_bor0.gp", "Interface/_Slider.gp"}) {
    if (!platform::files::WriteFileAtomic(g_root / name, engine_host::gp::Encode(frames)).ok()) {
      std::abort();
    }
  }
  BuildElementRegistry();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  static Browser browser;
  browser.rect = {0, 0, 639, 479};
  auto* page = static_cast<ZepPage*>(_ExMalloc(sizeof(ZepPage)));
  std::memset(page, 0, sizeof(ZepPage));
  page->browser = &browser;
  page->ApplyStyleDefaults();
  page->sourceCapacity = static_cast<int>(size) + 1;
  page->source = static_cast<char*>(_ExMalloc(page->sourceCapacity));
  std::memcpy(page->source, data, size);
  page->source[size] = '\0';

  for (int poll = 0; poll < 4 && !(page->state & kPageParsed); ++poll) page->Process();

  FreePage(page);
  return 0;
}
