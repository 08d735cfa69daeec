// Text on the host's screen and pictures (placeholder until glyphs are drawn).
#include "outside/qelt_host/internal.h"

namespace qelt_host::internal {

void DrawText(Canvas&, int, std::uint32_t, int, int, std::string_view) {}
int TextWidth(int pixel_size, std::string_view text) {
  return static_cast<int>(text.size()) * pixel_size / 2;
}

}  // namespace qelt_host::internal
