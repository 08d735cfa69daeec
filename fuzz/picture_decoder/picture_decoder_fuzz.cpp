// The forms runtime's picture loader (GIF, JPEG, PNG) on arbitrary bytes: it must give a picture
// or nothing, never crash or end the process.
#include <cstddef>
#include <cstdint>

#include "platform/forms.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto picture = platform::forms::DecodePicture({data, size});
  if (picture && !picture->mask.empty() &&
      picture->mask.size() != static_cast<std::size_t>(picture->width()) * picture->height())
    __builtin_trap();
  return 0;
}
