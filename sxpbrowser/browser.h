// Browser: one of the eight browser windows the host can show, with its page list, history,
// data tables, remote pictures, window rectangle, page font codes and access key.
//
// The eight records are zero at load; InitSXP numbers them 0 to 7. Every block a browser owns
// comes from the host heap. Host thread only.
#pragma once

#include <cstdint>

namespace sxpbrowser {

struct ZepPage;
struct DataTable;
struct RemotePicture;

// A per-frame handler's process and release functions: (browser, data block, its size).
struct Browser;
using FrameFunction = void (*)(Browser* browser, void* data, int size);

struct Rect {
  int x0, y0, x1, y1;  // inclusive corners, screen pixels
};

struct Browser {
  char AccessKey[16];  // sent with every server command; at most 15 characters
  int number;          // 0..7; first character of every GID of this browser's pages

  DataTable** tables;  // data tables, filled by LW_tbl / LW_dtbl; each its own block, so a
  int tableCount;      // table's address stays valid while the list grows

  RemotePicture* pictures;  // remote pictures; the list grows by 32 entries at a time
  int pictureCount;
  int pictureCapacity;

  std::uint32_t rebuildTick;  // tick of the last periodic rebuild check; 0 until the first
  Rect rect;                  // window rectangle

  char font1[16];  // the three page font codes written by "#font"
  char font2[16];
  char font3[16];

  ZepPage** pages;  // the page list (at most one page in practice; LW_new makes it)
  int pageCount;
  int pageCapacity;  // grows by 8
  int current;       // index of the current page; valid only below pageCount

  bool hostHasFocus;  // the host's own dialog set holds the keyboard focus

  // The current page, or null.
  ZepPage* CurrentPage();

  // Page list and history.
  ZepPage* CreatePage(const char* requestText, const char* gid);
  void Close();
  void StepBack();
  void StepForward();
  void Refresh();
  void Resize(int x0, int y0, int x1, int y1);
  void SetRect(int x0, int y0, int x1, int y1);
  void* AddFrameHandler(FrameFunction process, FrameFunction release, int size);

  // Page variables of the current page; null when the browser has no page.
  char* AddPageVariable(const char* name, int capacity);
  char* FindPageVariable(const char* name);

  // Data tables.
  DataTable* AddTable(const char* name);
  DataTable* FindTable(const char* name);
  void RequestTable(const char* tableName, const char* server);

  // Sprite package index of a picture reference, or -1 while it is not available.
  int LoadPicture(const char* reference);
};

// The eight browsers.
extern Browser g_Browsers[8];

// A copy of `text` in a host-heap block (the host's heap owns page and table texts).
char* HeapCopy(const char* text);

// Closes the eight browsers and numbers them again (library unload).
void CloseAllBrowsers();

// The browser with this number, or null outside 0..7.
Browser* BrowserByNumber(int number);

// Routes a command-list text through the library's one request router; the router id, or 0
// when no server took it.
int RouteRequest(Browser* browser, const char* text, bool newPage);

// The one deferred click of the library: a click on a page widget stores its command here and
// the next ProcessSXP of a browser with a current page runs it, after the page's boxes.
struct PendingClick {
  Browser* browser;
  char* text;   // host heap; null when the slot is empty
  bool byUser;  // the user clicked a page widget or map object (commands/user_acts.h)
};
extern PendingClick g_PendingClick;

// Stores a click command; an earlier one not yet run is replaced.
void StorePendingClick(Browser* browser, const char* command);
// The same for the command of a click the user made.
void StoreUserClick(Browser* browser, const char* command);

}  // namespace sxpbrowser
