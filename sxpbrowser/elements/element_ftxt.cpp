#include "sxpbrowser/elements/element_ftxt.h"

#include <cstdint>
#include <string>

#include "host/engine.h"
#include "sxpbrowser/commands/cache_names.h"
#include "sxpbrowser/commands/page_files.h"
#include "sxpbrowser/elements/element_support.h"
#include "sxpbrowser/fonts/find_font.h"
#include "sxpbrowser/pages/page_box.h"
#include "sxpbrowser/pages/placement.h"

namespace sxpbrowser {
namespace {

constexpr std::size_t kMaxPath = 255;
constexpr int kViewerHeight = 100000;  // the viewer lays the whole file out, whatever its length

}  // namespace

bool CreateFileText(Browser* browser, PageBox* box, int* x0, int* y0, int* x1, int* y1, int, char**,
                    int stringCount, char** strings, const char*) {
  if (stringCount < 1 || box == nullptr) return true;
  RLCFont* f1 = FindFont(browser, browser->font1);
  std::string path = std::string("Internet/Cash/") + strings[0];
  // A longer path would have been cut to another file's name. The viewer shows the file: it
  // must be one a page may have.
  bool readable = path.size() <= kMaxPath && ReadForPage(CachePath(strings[0])).has_value();
  RFile file = readable ? RReset(path.c_str()) : kBadRFile;
  if (file == kBadRFile) {
    *y1 = *y0;
    return true;
  }
  RClose(file);

  TextViewer* viewer = box->dialogs->addTextViewer(nullptr, *x0, *y0, WrapAdd(WrapSub(*x1, *x0), 1),
                                                   kViewerHeight, path.c_str(), f1);
  if (stringCount >= 2) {
    viewer->line_height = static_cast<std::int16_t>(viewer->line_height + ReadDecimal(strings[1]));
  }
  *y1 = Wrap32(*y0 + std::int64_t{viewer->line_count} * viewer->line_height);
  viewer->y1 = *y1;
  return true;
}

}  // namespace sxpbrowser
