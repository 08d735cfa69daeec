// The backends' constructors, for window.cpp only.
#pragma once

#include <memory>

#include "platform/display.h"

namespace platform::display::internal {

std::unique_ptr<Window> MakeHeadlessWindow(const WindowOptions& options);
Result<std::unique_ptr<Window>> MakeSdl2Window(const WindowOptions& options);

}  // namespace platform::display::internal
