// Stands in for the wizard in the tests of the reminder starter and the set-up: appends its
// arguments, one per line and an empty line after them, to "started.log" beside itself.
#include <string>

#include "platform/files.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  std::string record;
  for (int i = 1; i < argc; ++i) record += std::string(argv[i]) + "\n";
  (void)platform::files::AppendFile(platform::process::OwnFolder() / "started.log", record + "\n");
  return 0;
}
