// The entry points that the engine calls in "sxpbrowser.dll", and the library's attach and
// detach. Each hands its work to its namesake in the core (sxpbrowser/library.h). The last five
// are looked up by decorated names, which the host's loader maps to these plain ones.
#include "messaging/debug_log.h"
#include "platform/dynlib.h"
#include "sxpbrowser/library.h"
#include "sxpbrowser/transfers/downloads.h"
#include "sxpbrowser/transfers/record_upload.h"

namespace {

// Attach: the debug log switch, then "Upload.dll" (never freed).
__attribute__((constructor)) void Attach() {
  platform::dynlib::WatchForProcessExit();
  messaging::GlobalLog().CheckSwitch();
  sxpbrowser::AttachLibrary(platform::dynlib::HostLoader());
}

// Detach: the browsers close before the request servers go. At process exit the library's
// static objects (and the host's) are already gone, and the process takes back the rest.
__attribute__((destructor)) void Detach() {
  if (platform::dynlib::ProcessExiting()) return;
  messaging::GlobalLog().CheckSwitch();
  sxpbrowser::DetachLibrary();
}

}  // namespace

CASTELLAN_EXPORT void InitSXP() {
  sxpbrowser::InitSXP();
}

CASTELLAN_EXPORT void RunSXP(int browser, char* request, int x0, int y0, int x1, int y1) {
  sxpbrowser::RunSXP(browser, request, x0, y0, x1, y1);
}

CASTELLAN_EXPORT void OpenRef(int browser, char* request) {
  sxpbrowser::OpenRef(browser, request);
}

CASTELLAN_EXPORT void ProcessSXP(int browser, DialogsSystem* hostDialogs) {
  sxpbrowser::ProcessSXP(browser, hostDialogs);
}

CASTELLAN_EXPORT void ResizeSXP(int browser, int x0, int y0, int x1, int y1) {
  sxpbrowser::ResizeSXP(browser, x0, y0, x1, y1);
}

CASTELLAN_EXPORT void CloseSXP(int browser) {
  sxpbrowser::CloseSXP(browser);
}
CASTELLAN_EXPORT void SXP_Refresh(int browser) {
  sxpbrowser::SXP_Refresh(browser);
}
CASTELLAN_EXPORT void SXP_StepBack(int browser) {
  sxpbrowser::SXP_StepBack(browser);
}
CASTELLAN_EXPORT void SXP_StepForw(int browser) {
  sxpbrowser::SXP_StepForw(browser);
}

CASTELLAN_EXPORT char* SXP_GetVar(int browser, const char* name) {
  return sxpbrowser::SXP_GetVar(browser, name);
}

CASTELLAN_EXPORT void SXP_SetVar(int browser, const char* name, const char* value) {
  sxpbrowser::SXP_SetVar(browser, name, value);
}

CASTELLAN_EXPORT char* GetAccessKey(int browser) {
  return sxpbrowser::GetAccessKey(browser);
}

CASTELLAN_EXPORT void SetAccessKey(int browser, char* key) {
  sxpbrowser::SetAccessKey(browser, key);
}

CASTELLAN_EXPORT void StartDownloadInternetFile(char* name, char* server, char* localName) {
  sxpbrowser::StartDownloadInternetFile(name, server, localName);
}

CASTELLAN_EXPORT void ProcessDownloadInternetFiles() {
  sxpbrowser::ProcessDownloadInternetFiles();
}

CASTELLAN_EXPORT void SendRecBuffer(unsigned char* data, int length, bool final) {
  sxpbrowser::SendRecBuffer(data, length, final);
}
