// The headless backend: no window and no input of its own; events come only from Inject, and
// frames are only kept.
#include "platform/display/backends.h"

namespace platform::display::internal {
namespace {

class HeadlessWindow final : public Window {
 public:
  std::string_view backend() const override { return "headless"; }

 protected:
  void Show(const Framebuffer&) override {}
  void ReadInput(std::deque<Event>&) override {}
};

}  // namespace

std::unique_ptr<Window> MakeHeadlessWindow(const WindowOptions&) {
  return std::make_unique<HeadlessWindow>();
}

}  // namespace platform::display::internal
