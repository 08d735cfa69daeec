/*
 * Implements the library's entry points over the browsers, the request router and the state that
 * browsers share. InitSXP prepares sprites, element registry and request servers; after that,
 * calls pick a browser by number and do nothing, or return null, when there is none. Opening a
 * request routes it and gives the resulting page its first processing at once. DetachLibrary takes
 * the shared state down, with the router last.
 */
#include "sxpbrowser/library.h"

#include <algorithm>
#include <cstring>

#include "host/engine.h"
#include "sxpbrowser/browser.h"
#include "sxpbrowser/commands/picked_files.h"
#include "sxpbrowser/elements/element_fbrowse.h"
#include "sxpbrowser/elements/element_registry.h"
#include "sxpbrowser/map/map_view.h"
#include "sxpbrowser/page_data.h"
#include "sxpbrowser/pages/frame_schedule.h"
#include "sxpbrowser/pages/zep_page.h"
#include "sxpbrowser/transfers/downloads.h"

namespace sxpbrowser {

// Stays null when the upload library cannot be loaded.
UploadFunction g_Upload = nullptr;
int g_BorderSprites2 = -1;
int g_BorderSprites0 = -1;

namespace {

// Made on first use and destroyed explicitly at detach, so that the servers are unloaded
// after the browsers are closed, whatever order static destructors would pick.
messaging::RequestRouter* g_router = nullptr;

constexpr char kUploadLibrary[] = "Upload.dll";
constexpr char kUploadEntry[] = "?Upload@@YAXPBD0000@Z";

// Routes the request and lets a page that becomes loaded be parsed in the same call.
void OpenRequest(Browser* browser, const char* request) {
  RouteRequest(browser, request, true);
  if (ZepPage* page = browser->CurrentPage()) {
    page->Process();
    // The current page is asked for again because processing the first one may leave another page,
    // or none, current.
    if (ZepPage* again = browser->CurrentPage()) again->Process();
  }
}

}  // namespace

// Never returns null, but a call after DestroyRouter makes a new router.
messaging::RequestRouter& Router() {
  if (g_router == nullptr) ResetRouter(platform::dynlib::HostLoader());
  return *g_router;
}

// The old router goes before the new one is made, so references from Router() do not survive this
// call. Request servers are not bound here; InitSXP does that.
void ResetRouter(platform::dynlib::Loader& loader) {
  DestroyRouter();
  g_router = new messaging::RequestRouter(loader);
  InstallCommandHooks(*g_router);
}

void DestroyRouter() {
  delete g_router;
  g_router = nullptr;
}

int RouteRequest(Browser* browser, const char* text, bool newPage) {
  return Router().RouteRequest(browser, text, newPage);
}

void AttachLibrary(platform::dynlib::Loader& loader) {
  platform::Result<platform::dynlib::Module> upload = loader.Load(kUploadLibrary);
  if (upload) g_Upload = reinterpret_cast<UploadFunction>(loader.Find(*upload, kUploadEntry));
}

void DetachLibrary() {
  CloseAllBrowsers();
  // The text must be freed before the reset below, which overwrites its pointer.
  _ExFree(g_PendingClick.text);
  g_PendingClick = PendingClick{};
  g_MapView.Clear();
  ClearDownloads();
  ForgetPickedFiles();
  FileBrowser_Forget();
  FreeElementRegistry();
  DestroyRouter();
}

void InitSXP() {
  DeleteBackSources();
  int indices[std::size(kSkinSprites)];
  for (size_t i = 0; i < std::size(kSkinSprites); ++i) {
    indices[i] = GPS.PreLoadGPImage(kSkinSprites[i]);
  }
  // Positions 4 and 5 tie these two to the order of kSkinSprites; reordering that list changes the
  // borders.
  g_BorderSprites2 = indices[4];
  g_BorderSprites0 = indices[5];
  BuildElementRegistry();
  Router().BindRequestServers();
  for (int i = 0; i < 8; ++i) g_Browsers[i].number = i;
}

void RunSXP(int browser, const char* request, int x0, int y0, int x1, int y1) {
  Browser* b = BrowserByNumber(browser);
  // Browser 0 ignores the call once it has a page; the others accept a new request at any time.
  if (b == nullptr || (browser == 0 && b->pageCount > 0)) return;
  b->number = browser;
  // The rectangle comes first because OpenRequest may already parse the page.
  b->SetRect(x0, y0, x1, y1);
  OpenRequest(b, request);
}

void OpenRef(int browser, const char* request) {
  if (Browser* b = BrowserByNumber(browser)) OpenRequest(b, request);
}

void ResizeSXP(int browser, int x0, int y0, int x1, int y1) {
  if (Browser* b = BrowserByNumber(browser)) b->Resize(x0, y0, x1, y1);
}

void CloseSXP(int browser) {
  if (Browser* b = BrowserByNumber(browser)) b->Close();
}

void SXP_Refresh(int browser) {
  if (Browser* b = BrowserByNumber(browser)) b->Refresh();
}

void SXP_StepBack(int browser) {
  if (Browser* b = BrowserByNumber(browser)) b->StepBack();
}

void SXP_StepForw(int browser) {
  if (Browser* b = BrowserByNumber(browser)) b->StepForward();
}

char* SXP_GetVar(int browser, const char* name) {
  Browser* b = BrowserByNumber(browser);
  char* value = b != nullptr ? b->FindPageVariable(name) : nullptr;
  // The game keeps the buffer and may read or write it at any time.
  if (value != nullptr) ExposeVariable(b->CurrentPage(), value);
  return value;
}

void SXP_SetVar(int browser, const char* name, const char* value) {
  Browser* b = BrowserByNumber(browser);
  ZepPage* page = b != nullptr ? b->CurrentPage() : nullptr;
  if (page == nullptr) return;
  char* buffer = page->GetOrAddVariable(name, kSetVarCapacity);
  // An existing variable may be smaller than a new one would be.
  int limit = std::min(kSetVarCapacity, VariableCapacity(page, name)) - 1;
  // With a capacity of 16 the limit is 15: at most 15 bytes are copied and the last one is set to
  // zero, since strncpy does not terminate a value that fills the limit.
  std::strncpy(buffer, value, limit);
  buffer[limit] = 0;
  NoteVariableWritten(page, buffer);
}

// Hands out the browser's own buffer, not a copy, so a later SetAccessKey changes what the caller
// sees.
char* GetAccessKey(int browser) {
  Browser* b = BrowserByNumber(browser);
  return b != nullptr ? b->AccessKey : nullptr;
}

void SetAccessKey(int browser, const char* key) {
  Browser* b = BrowserByNumber(browser);
  if (b == nullptr) return;
  // A longer key is cut to fit, and the last byte is always set to zero.
  std::strncpy(b->AccessKey, key, sizeof b->AccessKey - 1);
  b->AccessKey[sizeof b->AccessKey - 1] = 0;
}

}  // namespace sxpbrowser
