/*
 * Runs test_window as a child process and returns once FindWindow sees its window. The object owns
 * the child through child_, and ends it with SIGKILL on Kill or destruction.
 */
#include "platform/windows/tests/other_process_window.h"

#include <signal.h>

#include <chrono>
#include <thread>
#include <utility>

#include "platform/windows.h"

namespace platform::windows::testing {

Result<OtherProcessWindow> OtherProcessWindow::Open(const std::string& class_name,
                                                    const std::string& title) {
  auto child = process::Start(TEST_WINDOW_PROGRAM, {class_name, title});
  if (!child) return Error{child.error()};
  // Wrapped at once, so the timeout return below also kills and reaps the child.
  OtherProcessWindow window(*child);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!FindWindow(class_name, title)) {
    if (auto code = window.child_->TryWait()) {
      // The child has already ended; forgetting it keeps the destructor from signalling a pid that
      // may have been reused.
      window.child_.reset();
      return Error{"test_window ended with exit code " + std::to_string(*code)};
    }
    if (std::chrono::steady_clock::now() > deadline)
      return Error{"test_window's window did not appear"};
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return window;
}

// Moving an optional leaves the source engaged, so without the exchange both objects would kill
// the same child.
OtherProcessWindow::OtherProcessWindow(OtherProcessWindow&& other) noexcept
    : child_(std::exchange(other.child_, std::nullopt)) {}

OtherProcessWindow::~OtherProcessWindow() {
  Kill();
}

void OtherProcessWindow::Kill() {
  if (!child_) return;
  ::kill(child_->pid(), SIGKILL);
  // Once the child is gone the kernel has dropped its record lock, so the next FindWindow finds
  // the record unowned.
  child_->Wait();
  child_.reset();
}

}  // namespace platform::windows::testing
