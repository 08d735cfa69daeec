#include "sxpbrowser/library.h"

#include <memory>

#include "sxpbrowser/browser.h"

namespace sxpbrowser {

UploadFunction g_Upload = nullptr;
int g_BorderSprites2 = -1;
int g_BorderSprites0 = -1;

namespace {

// Made on first use and destroyed explicitly at detach, so that the servers are unloaded
// after the browsers are closed, whatever order static destructors would pick.
messaging::RequestRouter* g_router = nullptr;

}  // namespace

messaging::RequestRouter& Router() {
  if (g_router == nullptr) ResetRouter(platform::dynlib::HostLoader());
  return *g_router;
}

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

}  // namespace sxpbrowser
