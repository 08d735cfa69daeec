// The installer program ("Setup.exe").
#include <string>
#include <vector>

#include "installer/app/installer_app.h"

// Drops argv[0], then returns WinMain's result as the process exit code.
int main(int argc, char** argv) {
  return installer::WinMain(std::vector<std::string>(argv + 1, argv + argc));
}
