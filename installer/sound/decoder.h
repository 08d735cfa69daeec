// Sound decoders: each owns its file and delivers 16- or 8-bit PCM bytes in the format it
// reports. The order of the virtual operations is the original's slot order.
//
// One thread at a time (the sound system's lock).
#pragma once

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <istream>
#include <memory>
#include <string_view>

#include "installer/sound/riff_reader.h"
#include "platform/audio.h"

namespace installer::sound {

class SoundDecoder {
 public:
  SoundDecoder() = default;
  virtual ~SoundDecoder() = default;
  SoundDecoder(const SoundDecoder&) = delete;
  SoundDecoder& operator=(const SoundDecoder&) = delete;

  // 0 on success; a non-zero code names the step that failed.
  virtual int Open(std::string_view /*path*/) { return 1; }
  virtual void Rewind() {}
  // Fills `length` bytes and returns how many of them are real data.
  virtual int Read(std::uint8_t* /*buffer*/, int /*length*/, bool /*loop*/) { return 0; }
  virtual int Close(int value) { return value; }

  const platform::audio::WaveFormat& format() const { return format_; }
  std::uint32_t data_size() const { return data_size_; }  // bytes of PCM from start to end
  std::uint32_t position() const { return position_; }    // bytes delivered since the rewind

 protected:
  // The end-of-data rule both decoders share: `read_some` delivers what it can of the data
  // left (0 at its end); then, with `loop`, the data starts over, else the rest is silence.
  // A pass that starts at the beginning and delivers nothing ends the loop, so empty or
  // unreadable data gives silence instead of endless recursion.
  template <class ReadSome>
  int ReadToEnd(std::uint8_t* buffer, int length, bool loop, ReadSome read_some);

  platform::audio::WaveFormat format_;
  std::uint32_t data_size_ = 0;
  std::uint32_t position_ = 0;
};

// Ogg Vorbis through vorbisfile, delivered as 16-bit little-endian signed samples.
class OggDecoder : public SoundDecoder {
 public:
  ~OggDecoder() override { Close(0); }
  int Open(std::string_view path) override;  // 1: no file, 2: not Ogg Vorbis
  void Rewind() override;
  int Read(std::uint8_t* buffer, int length, bool loop) override;
  int Close(int value) override;

 private:
  std::FILE* file_ = nullptr;
  bool stream_open_ = false;  // vorbisfile owns file_ (and closes it in ov_clear)
  OggVorbis_File stream_{};
};

// RIFF WAVE through our RIFF reader: the "fmt " chunk's first 16 bytes and the "data" chunk.
class WavDecoder : public SoundDecoder {
 public:
  ~WavDecoder() override { Close(0); }
  int Open(std::string_view path) override;  // 1: no file, 2: not a usable WAVE file
  // The same from a stream already open (the fuzz target feeds bytes this way).
  int Open(std::unique_ptr<std::istream> stream);
  void Rewind() override;
  int Read(std::uint8_t* buffer, int length, bool loop) override;
  int Close(int value) override;

 private:
  bool FindData();

  RiffReader reader_;
  RiffChunk riff_;
  RiffChunk data_;
};

template <class ReadSome>
int SoundDecoder::ReadToEnd(std::uint8_t* buffer, int length, bool loop, ReadSome read_some) {
  int delivered = 0;
  bool rewound = false;
  for (;;) {
    int got = read_some(buffer + delivered, length - delivered);
    delivered += got;
    if (delivered >= length) return delivered;
    if (!loop || (rewound && got == 0)) break;
    Rewind();
    rewound = true;
  }
  // Silence: 8-bit PCM is centred on 128.
  const std::uint8_t silence = format_.bits_per_sample == 8 ? 0x80 : 0x00;
  std::fill(buffer + delivered, buffer + length, silence);
  return delivered;
}

}  // namespace installer::sound
