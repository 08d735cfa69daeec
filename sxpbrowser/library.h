// The browser library's process-wide state beside the eight browsers: its one request router,
// the upload function bound at attach and the skin border sprites that InitSXP preloads.
//
// Host thread only.
#pragma once

#include "messaging/request_router.h"
#include "platform/dynlib.h"

class DialogsSystem;

namespace sxpbrowser {

struct Browser;
struct ZepPage;

// The work of the sixteen exports and of the library's attach and detach; exports.cpp hands
// each export to its namesake here. Every function that takes a browser number ignores one
// outside 0 to 7 (and returns null where it returns something).
void AttachLibrary(platform::dynlib::Loader& loader);  // process attach: "Upload.dll"
void DetachLibrary();  // process detach: browsers closed, registry freed, servers unloaded
void InitSXP();
void RunSXP(int browser, const char* request, int x0, int y0, int x1, int y1);
void OpenRef(int browser, const char* request);
void ProcessSXP(int browser, DialogsSystem* hostDialogs);  // the frame loop
// The frame loop's part for the boxes of `page`, the browser's current page: each box's scroll
// range, then what its view shows handed to the host (input and drawing).
void ProcessBoxes(Browser* browser, ZepPage* page);
void ResizeSXP(int browser, int x0, int y0, int x1, int y1);
void CloseSXP(int browser);
void SXP_Refresh(int browser);
void SXP_StepBack(int browser);
void SXP_StepForw(int browser);
char* SXP_GetVar(int browser, const char* name);
void SXP_SetVar(int browser, const char* name, const char* value);
char* GetAccessKey(int browser);
void SetAccessKey(int browser, const char* key);  // keeps at most 15 characters

// The skin sprite packages InitSXP loads ahead, in loading order; the last two are the border
// packages kept in g_BorderSprites2 and g_BorderSprites0.
inline constexpr const char* kSkinSprites[] = {"Interface\\_Slider",    "Interface\\GScroll",
                                               "Interface\\LongBox",    "Interface\\LongBox0",
                                               "Internet\\pix\\i_bor2", "Internet\\pix\\i_bor0"};

// Periodic rebuild of pages waiting for remote pictures: milliseconds that must be exceeded.
inline constexpr unsigned kRebuildInterval = 3000;

// The library's request router, made over the host loader at first use.
messaging::RequestRouter& Router();
// Replaces the router with a new one over `loader` (tests; the library keeps the host loader).
void ResetRouter(platform::dynlib::Loader& loader);
// Unloads the servers and destroys the router (library detach); the next Router() makes a new
// one.
void DestroyRouter();

// Sets the LW command processor's outgoing and answer hooks on a new router (owned by the
// command processor).
void InstallCommandHooks(messaging::RequestRouter& router);

// Deletes the temporary page sources left in the cache by an earlier run.
void DeleteBackSources();

// Upload(host, user, password, dir, file) of "Upload.dll"; null when it is not there.
using UploadFunction = void (*)(const char* host, const char* user, const char* password,
                                const char* dir, const char* file);
extern UploadFunction g_Upload;

// Sprite package indices of the two skin border packages ("Internet\pix\i_bor2" and
// "Internet\pix\i_bor0"); -1 until InitSXP has loaded them or when they are missing.
extern int g_BorderSprites2;
extern int g_BorderSprites0;

}  // namespace sxpbrowser
