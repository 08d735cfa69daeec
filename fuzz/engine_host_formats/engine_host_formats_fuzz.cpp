// Sprite packages and packed blocks arrive from servers: neither reader may read out of bounds
// or allocate without limit, whatever the bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/engine.h"
#include "outside/engine_host/gp_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  auto frames =
      engine_host::gp::Decode(std::string_view(reinterpret_cast<const char*>(data), size));
  if (frames) {
    for (const auto& frame : *frames) {
      if (frame.pixels.size() != static_cast<size_t>(frame.width) * frame.height) __builtin_trap();
    }
  }
  unsigned char* out = nullptr;
  int out_length = 0;
  if (DecompressData(&out, &out_length, data, static_cast<int>(size))) _ExFree(out);
  return 0;
}
