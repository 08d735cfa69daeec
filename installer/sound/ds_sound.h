// The sound of the installer: a Sound played through a platform/audio buffer, static when its
// PCM fits in 1 MiB, else streamed through a 1 MiB ring.
//
// Every operation takes the sound system's lock (see sound.h).
#pragma once

#include "installer/sound/decoder.h"
#include "installer/sound/sound.h"

namespace installer::sound {

class DsSound : public Sound {
 public:
  DsSound() = default;
  DsSound(std::string_view name, int group);
  ~DsSound() override;  // stops and releases the buffer, deletes the decoder

  void Load() override;
  void ReleaseBuffer() override;
  void Play(bool loop) override;
  void Stop() override;
  void Rewind() override;
  void SetVolume(float volume) override;
  void SetFrequency(float ratio) override;
  void SetPan(float pan) override;
  Sound* Duplicate() override;
  float GetFrequency() override;  // the ratio to 44100 Hz that SetFrequency took
  float GetVolume() override;
  float GetPan() override;  // the stored pan
  bool IsPlaying() override;
  void Refill() override;

  // For tests and the refill thread's callers.
  platform::audio::Buffer* buffer() const { return buffer_.get(); }
  bool streams() const { return decoder_ != nullptr; }
  std::uint64_t written() const;  // under the lock: the refill thread moves it

 private:
  bool Loops() const { return (flags() & kFlagLoop) != 0; }
  // Locks `bytes` bytes of the buffer from `offset`, fills both parts from `decoder`, unlocks.
  void Fill(SoundDecoder& decoder, std::uint32_t offset, std::uint32_t bytes);
};

}  // namespace installer::sound
