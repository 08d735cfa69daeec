// A stand-in engine: appends "<its own path>\t<its current folder>\n" to the file named by
// CASTELLAN_TEST_ENGINE_RECORD and ends.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/process.h"

int main() {
  const char* record = std::getenv("CASTELLAN_TEST_ENGINE_RECORD");
  if (!record) return 2;
  std::ofstream out(record, std::ios::app);
  out << platform::process::OwnProgramPath().string() << '\t'
      << std::filesystem::current_path().string() << '\n';
  return out ? 0 : 2;
}
