// The installer's sound system: background music and effects from Ogg Vorbis or WAVE files.
//
// A sound whose PCM data fits in 1 MiB is decoded whole into a static buffer; a longer one (or
// any sound of group 1) streams through a 1 MiB ring that the refill thread tops up every
// 250 ms. Every sound lives in one registry, which serves lookup by name, the refill thread and
// the shutdown. The application holds its sounds through SoundEffect handles.
//
// Ownership: the registry owns every sound CreateSound makes; DestroySound deletes one.
// Threads: every function and every Sound operation may be called from any thread; one lock
// guards the registry, each refill and each sound operation. The refill thread is stopped and
// joined by ShutdownSound and, at the latest, when the program exits.
// Errors: a missing sound device leaves everything silent; a bad sound file shows "sound file
// is bad" (see SetBadFileNotice) and leaves a sound without a buffer, on which every operation
// does nothing.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio.h"

namespace installer::sound {

class SoundDecoder;

inline constexpr std::uint32_t kStreamRingBytes = 1048576;  // also the static-buffer limit
inline constexpr int kGroupCount = 4;

// Sound flag bits.
inline constexpr std::uint32_t kFlagPlaying = 0x1;
inline constexpr std::uint32_t kFlagLoop = 0x2;
inline constexpr int kFlagGroupShift = 3;  // bits 3 and 4: the sound's group, 0..3
inline constexpr std::uint32_t kFlagGroupMask = 0x18;
inline constexpr std::uint32_t kFlagRefill = 0x20;  // streaming refill active

// The base of every sound; its operations are the safe do-nothing defaults that DsSound
// overrides. The order of the virtual operations is the original's slot order.
class Sound {
 public:
  Sound() = default;
  virtual ~Sound();  // removes the sound from the registry
  Sound(const Sound&) = delete;
  Sound& operator=(const Sound&) = delete;

  virtual void Load() {}
  virtual void ReleaseBuffer() {}
  virtual void Play(bool /*loop*/) {}
  virtual void Stop() {}
  virtual void Rewind() {}
  virtual void SetVolume(float /*volume*/) {}
  virtual void SetFrequency(float /*ratio*/) {}
  virtual void SetPan(float /*pan*/) {}
  virtual Sound* Duplicate() { return this; }
  virtual float GetFrequency() { return 0.0f; }
  virtual float GetVolume() { return volume_; }
  virtual float GetPan() { return pan_; }
  virtual bool IsPlaying() { return false; }
  virtual void Refill() {}

  const std::string& name() const { return name_; }
  float volume() const { return volume_; }  // the stored volume, whatever the buffer says
  std::uint32_t flags() const { return flags_.load(); }
  int group() const {
    return static_cast<int>((flags_.load() & kFlagGroupMask) >> kFlagGroupShift);
  }

 protected:
  void SetName(std::string_view name);  // keeps at most 255 characters, like the original field
  void SetGroup(int group);
  void SetFlag(std::uint32_t flag, bool on);

  std::string name_;
  float volume_ = 1.0f;  // 0..1
  float pan_ = 0.0f;     // -1 (left) .. 1 (right)
  std::atomic<std::uint32_t> flags_{0};
  std::unique_ptr<platform::audio::Buffer> buffer_;
  std::unique_ptr<SoundDecoder> decoder_;  // kept only while the sound streams
  std::uint64_t written_ = 0;              // bytes written into the buffer since the last rewind
};

// ---- The sound system ------------------------------------------------------------------------

// Opens the sound output named by $CASTELLAN_AUDIO and starts the refill thread. On any failure
// the installer stays silent (one line on standard error, no box).
void InitSound(void* window);

struct SoundOptions {
  platform::audio::DeviceOptions device;
  bool refill_thread = true;  // tests drive RefillStreams() themselves
};
void InitSound(void* window, const SoundOptions& options);

// Stops and joins the refill thread, destroys every registered sound (last first) and closes
// the output.
void ShutdownSound();

// The sound of that file in `group` (0..3); a duplicate when one of that name is registered.
// Nothing for an empty path. A sound whose file is bad is still made and registered.
Sound* CreateSound(std::string_view path, int group);
// Deletes a registered sound; a sound not in the registry is left alone.
void DestroySound(Sound* sound);
// The first registered sound of that name, ignoring case.
Sound* FindSound(std::string_view name);
// Sets a group's volume (0..1) and applies it to every registered sound.
void SetGroupVolume(float volume, int group);
float GroupVolume(int group);  // 0 for a group outside 0..3

// A decoder by the path's extension ("wav" or "ogg", any case); nothing otherwise.
std::unique_ptr<SoundDecoder> CreateDecoder(std::string_view path);

// One pass of the refill thread: Refill on every registered sound whose refill flag is set.
void RefillStreams();

// The output, or nothing while the system is silent. Tests render through it.
platform::audio::Device* SoundDevice();

// The registry's entries up to its count (empty entries are null) and its capacity.
std::vector<Sound*> RegisteredSounds();
std::size_t RegistryCapacity();

// Shows a bad sound file to the user: `text` is the file name, `caption` "sound file is bad".
// The default writes one line to standard error; the installer sets its message box.
using BadFileNotice =
    std::function<void(void* window, const std::string& text, const std::string& caption)>;
void SetBadFileNotice(BadFileNotice notice);

// ---- SoundEffect -----------------------------------------------------------------------------

// The application's handle of one effect; an empty handle ignores every call.
class SoundEffect {
 public:
  SoundEffect() = default;
  ~SoundEffect() { Release(); }
  SoundEffect(const SoundEffect&) = delete;
  SoundEffect& operator=(const SoundEffect&) = delete;

  // False when the file does not exist (nothing changes); otherwise creates the sound in
  // group 0, even from a bad file.
  bool Load(std::string_view path, bool loop);
  void Play();
  void Stop();  // rewinds: stopped and back at the start
  void Release();

  Sound* sound() const { return sound_; }

 private:
  Sound* sound_ = nullptr;
  bool loop_ = false;
};

}  // namespace installer::sound
