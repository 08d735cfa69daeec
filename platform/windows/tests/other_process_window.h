// A window held open by another process (the test_window program), for tests that must see a
// window of a different process or the traces of one that was killed. Test code only.
#pragma once

#include <optional>
#include <string>

#include "platform/process.h"
#include "platform/result.h"

namespace platform::windows::testing {

class OtherProcessWindow {
 public:
  // Starts test_window with `class_name` and `title` under the current fake root and returns once
  // the window can be found (a bounded poll).
  static Result<OtherProcessWindow> Open(const std::string& class_name, const std::string& title);

  OtherProcessWindow(OtherProcessWindow&& other) noexcept;
  OtherProcessWindow& operator=(OtherProcessWindow&&) = delete;
  ~OtherProcessWindow();

  // Kills the process outright (no chance to close its window) and reaps it.
  void Kill();

 private:
  explicit OtherProcessWindow(process::Child child) : child_(child) {}

  std::optional<process::Child> child_;
};

}  // namespace platform::windows::testing
