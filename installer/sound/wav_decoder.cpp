#include <cstring>
#include <fstream>

#include "installer/sound/decoder.h"
#include "platform/paths.h"

namespace installer::sound {
namespace {

constexpr std::uint32_t kFormatBytes = 16;

std::uint16_t Le16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
std::uint32_t Le32(const unsigned char* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

int WavDecoder::Open(std::string_view path) {
  auto file =
      std::make_unique<std::ifstream>(platform::paths::AnsiToHostPath(path), std::ios::binary);
  if (!file->is_open()) {
    Close(0);
    return 1;
  }
  return Open(std::move(file));
}

int WavDecoder::Open(std::unique_ptr<std::istream> stream) {
  Close(0);
  reader_.Open(std::move(stream));
  // The first chunk is taken as the RIFF chunk; like the original, neither its form type nor
  // the format tag is checked here (the sound output refuses formats it cannot play).
  if (!reader_.Descend(&riff_, nullptr)) return Close(2);
  RiffChunk fmt;
  if (!reader_.Descend(&fmt, &riff_, FourCc("fmt "))) return Close(2);
  // A format chunk shorter than the 16 bytes read would take its format from the next chunk.
  unsigned char bytes[kFormatBytes];
  if (fmt.size < kFormatBytes || reader_.Read(bytes, kFormatBytes) != kFormatBytes) {
    return Close(2);
  }
  format_.format_tag = Le16(bytes);
  format_.channels = Le16(bytes + 2);
  format_.samples_per_sec = Le32(bytes + 4);
  format_.avg_bytes_per_sec = Le32(bytes + 8);
  format_.block_align = Le16(bytes + 12);
  format_.bits_per_sample = Le16(bytes + 14);
  format_.extra_size = 0;
  if (!FindData()) return Close(2);
  return 0;
}

bool WavDecoder::FindData() {
  data_size_ = 0;
  position_ = 0;
  if (!reader_.is_open() || !reader_.Seek(riff_.data_offset + 4)) return false;
  if (!reader_.Descend(&data_, &riff_, FourCc("data"))) return false;
  // A truncated file holds less than its data chunk states: only what is there is played.
  data_size_ = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(data_.size, reader_.file_size() - data_.data_offset));
  return true;
}

void WavDecoder::Rewind() {
  FindData();
}

int WavDecoder::Read(std::uint8_t* buffer, int length, bool loop) {
  return ReadToEnd(buffer, length, loop, [this](std::uint8_t* at, int wanted) {
    auto n = static_cast<std::size_t>(
        std::min<std::uint64_t>(static_cast<std::uint64_t>(wanted), data_size_ - position_));
    auto got = reader_.Read(at, n);
    position_ += static_cast<std::uint32_t>(got);
    return static_cast<int>(got);
  });
}

int WavDecoder::Close(int value) {
  reader_.Close();
  return value;
}

}  // namespace installer::sound
