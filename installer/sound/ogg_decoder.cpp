#include <limits>

#include "installer/sound/decoder.h"
#include "platform/paths.h"

namespace installer::sound {
namespace {

// vorbisfile reports a hole (lost pages) and then goes on; a file of nothing but holes must
// still end.
constexpr int kMaxHolesPerRead = 64;

}  // namespace

int OggDecoder::Open(std::string_view path) {
  Close(0);
  file_ = std::fopen(platform::paths::AnsiToHostPath(path).c_str(), "rb");
  if (!file_) return 1;
  if (ov_open(file_, &stream_, nullptr, 0) < 0) return Close(2);
  stream_open_ = true;
  const vorbis_info* info = ov_info(&stream_, 0);
  if (!info || info->channels < 1 || info->channels > 0xFFFF || info->rate < 1) return Close(2);
  const auto channels = static_cast<std::uint16_t>(info->channels);
  format_ = {};
  format_.format_tag = 1;
  format_.channels = channels;
  format_.samples_per_sec = static_cast<std::uint32_t>(std::min<long>(info->rate, 0x7FFFFFFF));
  format_.bits_per_sample = 16;
  format_.block_align = static_cast<std::uint16_t>(channels * 2);
  format_.avg_bytes_per_sec = format_.samples_per_sec * format_.block_align;
  // 64-bit arithmetic: in 32 bits, 25 minutes of stereo would wrap. The size field stays
  // 32-bit, so longer data is cut at the last whole frame below 4 GiB.
  ogg_int64_t samples = ov_pcm_total(&stream_, 0);
  std::uint64_t bytes = samples > 0 ? static_cast<std::uint64_t>(samples) * 16 * channels / 8 : 0;
  const std::uint64_t max = std::numeric_limits<std::uint32_t>::max();
  if (bytes > max) bytes = max - max % format_.block_align;
  data_size_ = static_cast<std::uint32_t>(bytes);
  Rewind();
  return 0;
}

void OggDecoder::Rewind() {
  position_ = 0;
  if (stream_open_) ov_pcm_seek(&stream_, 0);
}

int OggDecoder::Read(std::uint8_t* buffer, int length, bool loop) {
  return ReadToEnd(buffer, length, loop, [this](std::uint8_t* at, int wanted) {
    int got = 0;
    int holes = 0;
    while (stream_open_ && got < wanted && position_ < data_size_) {
      int bitstream = 0;
      long n = ov_read(&stream_, reinterpret_cast<char*>(at + got), wanted - got,
                       0 /* little-endian */, 2 /* 16-bit */, 1 /* signed */, &bitstream);
      if (n > 0) {
        got += static_cast<int>(n);
        position_ += static_cast<std::uint32_t>(n);
      } else if (n == OV_HOLE && ++holes <= kMaxHolesPerRead) {
        continue;
      } else {
        // The end of the stream or a damaged one before the stated size: the data ends here.
        break;
      }
    }
    return got;
  });
}

int OggDecoder::Close(int value) {
  if (file_) {
    if (stream_open_) {
      ov_clear(&stream_);  // closes file_ too
    } else {
      std::fclose(file_);
    }
    file_ = nullptr;
    stream_open_ = false;
  }
  return value;
}

}  // namespace installer::sound
