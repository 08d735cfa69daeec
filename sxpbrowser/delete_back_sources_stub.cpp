// Until the page content commands land: no temporary page sources to remove.
#include "sxpbrowser/library.h"

namespace sxpbrowser {

void DeleteBackSources() {}

}  // namespace sxpbrowser
