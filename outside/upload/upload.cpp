// The "Upload.dll" stand-in: the outside FTP upload library that the browser loads. It sends
// nothing; each call is appended as one line "host user folder file" to the file that
// CASTELLAN_UPLOAD_LOG names (the password is never written), so tests and the demo can see
// what would have been uploaded.
#include <cstdio>
#include <cstdlib>

#include "platform/dynlib.h"

CASTELLAN_EXPORT void Upload(const char* host, const char* user, const char* password,
                             const char* dir, const char* file) {
  static_cast<void>(password);
  const char* log = std::getenv("CASTELLAN_UPLOAD_LOG");
  if (log == nullptr || *log == '\0') return;
  if (std::FILE* out = std::fopen(log, "ab")) {
    std::fprintf(out, "%s %s %s %s\n", host, user, dir, file);
    std::fclose(out);
  }
}
