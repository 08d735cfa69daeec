// Feeds arbitrary bytes to the Ogg Vorbis decoder as a music file: open, then read it through
// twice in odd-sized pieces, once without and once with looping. The decoder opens Windows-form
// paths, so the file lies at C:\music.ogg of a private fake root.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "installer/sound/decoder.h"
#include "platform/testing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  static platform::testing::TempDir root;
  static platform::testing::ScopedEnv env("CASTELLAN_ROOT", root.path().string());
  platform::testing::WriteBytes(root.path() / "drive_c" / "music.ogg",
                                std::string(reinterpret_cast<const char*>(data), size));
  installer::sound::OggDecoder decoder;
  if (decoder.Open("C:\\music.ogg") != 0) return 0;
  std::vector<std::uint8_t> piece(4099);
  for (bool loop : {false, true}) {
    decoder.Rewind();
    // A looping stream never ends; a bounded number of pieces is enough to wrap it.
    for (int pieces = 0; pieces < 64; ++pieces) {
      int got = decoder.Read(piece.data(), static_cast<int>(piece.size()), loop);
      if (got < 0 || got > static_cast<int>(piece.size())) std::abort();
      if (got == 0 && !loop) break;
    }
  }
  return 0;
}
