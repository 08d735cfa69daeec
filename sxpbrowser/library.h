// The browser library's process-wide state beside the eight browsers: its one request router,
// the upload function bound at attach and the skin border sprites that InitSXP preloads.
//
// Host thread only.
#pragma once

#include "messaging/request_router.h"
#include "platform/dynlib.h"

namespace sxpbrowser {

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

// Upload(host, user, password, dir, file) of "Upload.dll"; null when it is not there.
using UploadFunction = void (*)(const char* host, const char* user, const char* password,
                                const char* dir, const char* file);
extern UploadFunction g_Upload;

// Sprite package indices of the two skin border packages ("Internet\pix\i_bor2" and
// "Internet\pix\i_bor0"); -1 until InitSXP has loaded them or when they are missing.
extern int g_BorderSprites2;
extern int g_BorderSprites0;

}  // namespace sxpbrowser
