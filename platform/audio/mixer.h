// The software mixer behind platform/audio.h: every buffer is a Voice; Render() mixes the
// playing voices into 44100 Hz stereo 16-bit frames and moves their play cursors.
//
// Thread-safe: every Voice field is guarded by Mixer::mutex.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio.h"

namespace platform::audio::internal {

inline constexpr std::uint32_t kOutputRate = 44100;
inline constexpr int kOutputChannels = 2;

struct Voice {
  std::shared_ptr<std::vector<std::uint8_t>> data;  // shared by duplicates
  WaveFormat format;
  bool playing = false;
  bool looping = false;
  std::uint64_t position = 0;  // play cursor in frames, 32.32 fixed point
  std::int32_t volume = 0;     // hundredths of a decibel
  std::int32_t pan = 0;
  std::uint32_t frequency = 0;  // Hz

  std::uint32_t Frames() const {
    return static_cast<std::uint32_t>(data->size() / format.block_align);
  }
};

class Mixer {
 public:
  std::mutex mutex;

  void Add(std::shared_ptr<Voice> voice);
  void Remove(const Voice* voice);
  // Mixes `frames` frames into `out` (interleaved left, right), overwriting it.
  void Render(std::int16_t* out, std::size_t frames);

 private:
  void MixVoice(Voice& voice, float* accumulator, std::size_t frames);

  std::vector<std::shared_ptr<Voice>> voices_;
  std::vector<float> accumulator_;
};

}  // namespace platform::audio::internal
