// An upload library stand-in for the transfer tests: it records every call instead of sending.
#pragma once

#include <string>
#include <vector>

namespace sxpbrowser::testing {

// Every upload asked for since the last clear, as "host user password folder file".
inline std::vector<std::string>& Uploads() {
  static std::vector<std::string> calls;
  return calls;
}

inline void RecordUpload(const char* host, const char* user, const char* password, const char* dir,
                         const char* file) {
  Uploads().push_back(std::string(host) + " " + user + " " + password + " " + dir + " " + file);
}

}  // namespace sxpbrowser::testing
