// Keeps a page alive while code walks it. The parser, the page's per-frame poll (timers and
// frame handlers) and a rebuild all run page text that may route commands; a command that
// would clear or rebuild the very page being walked is held back and run when the outermost
// walk of that page ends, so nobody frees the source, boxes or handlers under their walker.
//
// Host thread only.
#pragma once

namespace sxpbrowser {

struct ZepPage;

class PageWalk {
 public:
  explicit PageWalk(ZepPage* page);
  ~PageWalk();  // the outermost walk of the page runs what was held back for it
  PageWalk(const PageWalk&) = delete;
  PageWalk& operator=(const PageWalk&) = delete;

 private:
  ZepPage* page_;
};

bool IsPageWalked(const ZepPage* page);

// When `page` is being walked: keeps a copy of the LW command `name` with its arguments, to
// run once the walk ends, and returns true. Otherwise returns false and keeps nothing.
bool DeferWhileWalked(const ZepPage* page, const char* name, int argumentCount, char** arguments,
                      int* argumentLengths);

}  // namespace sxpbrowser
