// Feeds arbitrary bytes to the Ogg Vorbis decoder as a music file: open, then read it through
// twice in odd-sized pieces, once without and once with looping.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "installer/sound/decoder.h"
#include "platform/testing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  static platform::testing::TempDir folder;
  const std::string path = (folder.path() / "music.ogg").string();
  platform::testing::WriteBytes(path, std::string(reinterpret_cast<const char*>(data), size));
  installer::sound::OggDecoder decoder;
  if (decoder.Open(path) != 0) return 0;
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
