// Named top-level windows that other processes can find by class and title.
//
// Programs look for each other's main window (is the engine already running?) by its class and
// title, both matched exactly. A window here is a registration: the owning process writes a
// small record (class, title, process id) into the window folder under the fake root and holds
// a lock on it for as long as the window exists. The kernel drops the lock when the process ends
// however it ends, so the record of a killed process no longer counts; the next lookup removes
// it.
//
// Thread-safe; registrations may be made and dropped on any thread.
#pragma once

#include <filesystem>
#include <string_view>

#include "platform/result.h"

namespace platform::windows {

namespace fs = std::filesystem;

// The folder that holds the window records: <fake root>/windows.
fs::path WindowFolder();

// One open window. Dropping the object (or Close) removes the window; a moved-from object owns
// nothing.
class WindowRegistration {
 public:
  // Makes a window of `class_name` and `title` findable by every process that shares the fake
  // root. The class must not be empty; neither text may hold a NUL byte. Fails when the record
  // cannot be written.
  static Result<WindowRegistration> Register(std::string_view class_name, std::string_view title);

  WindowRegistration(WindowRegistration&& other) noexcept;
  WindowRegistration& operator=(WindowRegistration&& other) noexcept;
  WindowRegistration(const WindowRegistration&) = delete;
  WindowRegistration& operator=(const WindowRegistration&) = delete;
  ~WindowRegistration();

  void Close();

 private:
  WindowRegistration(int fd, fs::path record) : fd_(fd), record_(std::move(record)) {}

  int fd_ = -1;      // open record file, locked exclusively while the window exists
  fs::path record_;  // its path, kept so a change of the fake root cannot misdirect the removal
};

// True when an open window of exactly `class_name` and exactly `title` exists (case counts).
// Records left behind by ended processes are removed on the way.
bool FindWindow(std::string_view class_name, std::string_view title);

}  // namespace platform::windows
