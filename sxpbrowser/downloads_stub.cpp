// Until downloads, uploads and game records land: their exports do nothing.
#include "sxpbrowser/library.h"

namespace sxpbrowser {

void StartDownloadInternetFile(char*, char*, char*) {}
void ProcessDownloadInternetFiles() {}
void SendRecBuffer(unsigned char*, int, bool) {}

}  // namespace sxpbrowser
