// test_window CLASS TITLE: opens a window of that class and title and keeps it open until the
// process is killed. Exit code 2 when the window cannot be opened.
#include <unistd.h>

#include <cstdio>

#include "platform/windows.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: test_window CLASS TITLE\n");
    return 2;
  }
  auto window = platform::windows::WindowRegistration::Register(argv[1], argv[2]);
  if (!window) {
    std::fprintf(stderr, "test_window: %s\n", window.error().c_str());
    return 2;
  }
  for (;;) ::pause();
}
