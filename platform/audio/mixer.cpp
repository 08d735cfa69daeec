/*
 * Turns the playing voices into one clipped 16-bit stream. Render() holds the mutex for the whole
 * pass, zeroes a float accumulator, lets MixVoice() add each playing voice to it, and converts to
 * integers only at the end. MixVoice() also moves the voice's cursor and clears its playing flag,
 * so it must run with the mutex held.
 */
#include "platform/audio/mixer.h"

#include <algorithm>
#include <cmath>

namespace platform::audio::internal {
namespace {

// Amplitude factor of an attenuation in hundredths of a decibel; the floor is true silence.
double Gain(std::int32_t hundredths_db) {
  if (hundredths_db <= kVolumeMin) return 0.0;
  // Amplitude falls tenfold per 20 dB, which is 2000 hundredths: -2000 gives 0.1 and -600 about
  // 0.501.
  return std::pow(10.0, hundredths_db / 2000.0);
}

struct Frame {
  float left;
  float right;
};

Frame SampleAt(const Voice& voice, std::uint32_t frame) {
  const std::uint8_t* bytes = voice.data->data() + std::size_t{frame} * voice.format.block_align;
  auto sample = [&](int channel) -> float {
    // 8-bit samples are unsigned around 128; times 256 they span the 16-bit range, so 255 becomes
    // 32512.
    if (voice.format.bits_per_sample == 8) return (bytes[channel] - 128) * 256.0f;
    const std::uint8_t* p = bytes + channel * 2;
    return static_cast<std::int16_t>(p[0] | (p[1] << 8));
  };
  float left = sample(0);
  return {left, voice.format.channels == 2 ? sample(1) : left};
}

}  // namespace

void Mixer::Add(std::shared_ptr<Voice> voice) {
  std::lock_guard lock(mutex);
  voices_.push_back(std::move(voice));
}

void Mixer::Remove(const Voice* voice) {
  std::lock_guard lock(mutex);
  std::erase_if(voices_, [voice](const auto& v) { return v.get() == voice; });
}

void Mixer::MixVoice(Voice& voice, float* accumulator, std::size_t frames) {
  const std::uint32_t total = voice.Frames();
  // An empty voice has no frame to read, and the modulo below would divide by zero.
  if (total == 0) {
    voice.playing = false;
    return;
  }
  const std::uint64_t end = std::uint64_t{total} << 32;
  // Source frames per output frame in 32.32 fixed point: 22050 Hz gives 0x80000000, half a frame.
  const std::uint64_t step = (std::uint64_t{voice.frequency} << 32) / kOutputRate;
  const double volume = Gain(voice.volume);
  // A positive pan attenuates the left side and a negative one the right; the other side keeps
  // full volume.
  const float left_gain = static_cast<float>(volume * (voice.pan > 0 ? Gain(-voice.pan) : 1.0));
  const float right_gain = static_cast<float>(volume * (voice.pan < 0 ? Gain(voice.pan) : 1.0));
  for (std::size_t i = 0; i < frames; ++i) {
    const std::uint32_t index = static_cast<std::uint32_t>(voice.position >> 32);
    Frame here = SampleAt(voice, index);
    // Linear interpolation towards the next frame; exact when the rates match.
    const float fraction = static_cast<float>(voice.position & 0xFFFFFFFFu) / 4294967296.0f;
    if (fraction != 0.0f) {
      std::uint32_t next = index + 1;
      if (next >= total) next = voice.looping ? 0 : index;
      Frame there = SampleAt(voice, next);
      here.left += (there.left - here.left) * fraction;
      here.right += (there.right - here.right) * fraction;
    }
    accumulator[2 * i] += here.left * left_gain;
    accumulator[2 * i + 1] += here.right * right_gain;
    voice.position += step;
    if (voice.position >= end) {
      if (!voice.looping) {
        // A one-shot buffer that has played out stops with its cursor back at the start.
        voice.playing = false;
        voice.position = 0;
        return;
      }
      // The modulo keeps the fraction across the wrap and copes with a step longer than the
      // buffer.
      voice.position %= end;
    }
  }
}

void Mixer::Render(std::int16_t* out, std::size_t frames) {
  std::lock_guard lock(mutex);
  accumulator_.assign(frames * kOutputChannels, 0.0f);
  for (const auto& voice : voices_) {
    if (voice->playing) MixVoice(*voice, accumulator_.data(), frames);
  }
  for (std::size_t i = 0; i < accumulator_.size(); ++i) {
    out[i] =
        static_cast<std::int16_t>(std::lround(std::clamp(accumulator_[i], -32768.0f, 32767.0f)));
  }
}

}  // namespace platform::audio::internal
