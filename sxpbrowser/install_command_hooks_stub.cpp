// Until the LW command processor lands: routers get no hooks, so lists go out as parsed.
#include "sxpbrowser/library.h"

namespace sxpbrowser {

void InstallCommandHooks(messaging::RequestRouter&) {}

}  // namespace sxpbrowser
