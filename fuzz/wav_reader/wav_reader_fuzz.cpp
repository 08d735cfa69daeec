// Feeds arbitrary bytes to the WAVE decoder (and its RIFF reader): open, then read the data
// through twice in odd-sized pieces, once without and once with looping.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "installer/sound/decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  installer::sound::WavDecoder decoder;
  auto stream =
      std::make_unique<std::istringstream>(std::string(reinterpret_cast<const char*>(data), size));
  if (decoder.Open(std::move(stream)) != 0) return 0;
  // A data chunk is never taken as longer than the bytes that are there.
  if (decoder.data_size() > size) std::abort();
  std::vector<std::uint8_t> piece(1237);
  for (bool loop : {false, true}) {
    decoder.Rewind();
    std::uint64_t wanted = decoder.data_size() + 2 * piece.size();
    for (std::uint64_t done = 0; done < wanted; done += piece.size()) {
      int got = decoder.Read(piece.data(), static_cast<int>(piece.size()), loop);
      if (got < 0 || got > static_cast<int>(piece.size())) std::abort();
      if (decoder.position() > decoder.data_size()) std::abort();
    }
  }
  return 0;
}
