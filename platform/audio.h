// Sound output: DirectSound-like sound buffers over a small software mixer.
//
// A Device mixes every playing Buffer into one 44100 Hz, 2-channel, 16-bit stream and hands it
// to a sink chosen at run time: "sdl2" (the sound card), "null" (discarded) or "wav:FILE" (a
// WAVE file that is a valid file after every write, for tests and for listening without a sound
// card). $CASTELLAN_AUDIO names the sink when the caller does not.
//
// Buffers hold 8- or 16-bit PCM, mono or stereo, at 100..100000 Hz. Writers lock a byte range
// (which wraps at the end, giving two parts), fill it and unlock it; the data reaches the mixer
// at Unlock, so a writer never races the mixer. Duplicates share their sample data.
//
// Normally the device mixes on its own thread (or the sink's callback). A manual device starts
// no thread: the caller renders a given number of frames with Render(), which moves every play
// cursor exactly as far, so tests are deterministic.
//
// Thread-safe: every call may come from any thread. Buffers may outlive their device (they then
// never play again).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/result.h"

namespace platform::audio {

// The PCM format record, in the layout of the original's WAVEFORMATEX (18 bytes on disk).
struct WaveFormat {
  std::uint16_t format_tag = 1;  // 1: PCM, the only kind buffers accept
  std::uint16_t channels = 2;
  std::uint32_t samples_per_sec = 44100;
  std::uint32_t avg_bytes_per_sec = 44100 * 4;
  std::uint16_t block_align = 4;  // bytes per frame: channels x bits / 8
  std::uint16_t bits_per_sample = 16;
  std::uint16_t extra_size = 0;
};

// Buffer capability flags, with the original's values so callers keep their constants.
inline constexpr std::uint32_t kStatic = 0x2;                   // data written once
inline constexpr std::uint32_t kCtrlFrequency = 0x20;           // SetFrequency allowed
inline constexpr std::uint32_t kCtrlPan = 0x40;                 // SetPan allowed
inline constexpr std::uint32_t kCtrlVolume = 0x80;              // SetVolume allowed
inline constexpr std::uint32_t kGetCurrentPosition2 = 0x10000;  // exact play cursor

// Status bits.
inline constexpr std::uint32_t kStatusPlaying = 0x1;
inline constexpr std::uint32_t kStatusBufferLost = 0x2;  // never set here; kept for callers
inline constexpr std::uint32_t kStatusLooping = 0x4;

// Limits, in the original's units.
inline constexpr std::uint32_t kMinBufferBytes = 4;
inline constexpr std::uint32_t kMaxBufferBytes = 0x0FFFFFFF;
inline constexpr std::int32_t kVolumeMin = -10000;  // hundredths of a decibel: silence
inline constexpr std::int32_t kVolumeMax = 0;       // full volume
inline constexpr std::int32_t kPanLeft = -10000;    // right side silent
inline constexpr std::int32_t kPanRight = 10000;    // left side silent
inline constexpr std::uint32_t kFrequencyMin = 100;
inline constexpr std::uint32_t kFrequencyMax = 100000;

struct BufferDesc {
  std::uint32_t flags = 0;
  std::uint32_t bytes = 0;  // kMinBufferBytes..kMaxBufferBytes
  WaveFormat format;
};

// The two parts of a locked range: `first` from the lock offset, `second` (maybe empty) from the
// start of the buffer when the range wraps.
struct LockedRange {
  std::span<std::uint8_t> first;
  std::span<std::uint8_t> second;
};

namespace internal {
class Mixer;
struct Voice;
}  // namespace internal

// One sound buffer (a secondary buffer in the original's terms).
class Buffer {
 public:
  ~Buffer();  // stops the buffer
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;

  const BufferDesc& desc() const { return desc_; }

  // Locks `bytes` bytes from `offset` (both below the buffer size; bytes may reach round to the
  // start). The parts show the buffer's current data. One lock at a time per buffer.
  Result<LockedRange> Lock(std::uint32_t offset, std::uint32_t bytes);
  // Hands the locked bytes to the mixer.
  Status Unlock();

  Status Play(bool looping);
  void Stop();  // the play cursor stays where it is
  std::uint32_t GetStatus() const;
  Status Restore();  // buffers are never lost here; kept for callers that check

  // The play cursor in bytes (a multiple of the frame size); writing is safe anywhere else.
  std::uint32_t GetCurrentPosition() const;
  Status SetCurrentPosition(std::uint32_t bytes);  // rounded down to a whole frame

  Status SetVolume(std::int32_t hundredths_db);  // kVolumeMin..kVolumeMax
  std::int32_t GetVolume() const;
  Status SetPan(std::int32_t pan);  // kPanLeft..kPanRight
  std::int32_t GetPan() const;
  Status SetFrequency(std::uint32_t hz);  // kFrequencyMin..kFrequencyMax
  std::uint32_t GetFrequency() const;

 private:
  friend class Device;
  Buffer(std::shared_ptr<internal::Mixer> mixer, std::shared_ptr<internal::Voice> voice,
         const BufferDesc& desc);

  std::shared_ptr<internal::Mixer> mixer_;
  std::shared_ptr<internal::Voice> voice_;
  BufferDesc desc_;
  struct Pending {
    std::uint32_t offset = 0;
    std::uint32_t bytes = 0;
    std::unique_ptr<std::uint8_t[]> staging;
  };
  std::unique_ptr<Pending> locked_;
};

struct DeviceOptions {
  std::string sink;     // "sdl2", "null" or "wav:FILE"; empty: $CASTELLAN_AUDIO, else "sdl2"
  bool manual = false;  // no mixing thread: the caller calls Render()
};

// The sink `options` name: its own, else $CASTELLAN_AUDIO, else "sdl2".
std::string ChosenSink(const DeviceOptions& options = {});

class Device {
 public:
  static Result<std::unique_ptr<Device>> Open(const DeviceOptions& options = {});
  ~Device();  // stops mixing and closes the sink; live buffers fall silent
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  // The level is only recorded (one program owns the output here); `window` is opaque.
  Status SetCooperativeLevel(void* window, int level);
  int cooperative_level() const { return cooperative_level_; }
  // The mixer's output format: only PCM, 2 channels, 44100 Hz, 16 bits is offered.
  Status SetPrimaryFormat(const WaveFormat& format);

  Result<std::unique_ptr<Buffer>> CreateBuffer(const BufferDesc& desc);
  // A new buffer sharing `original`'s data, with its volume, pan and frequency, stopped at 0.
  Result<std::unique_ptr<Buffer>> DuplicateBuffer(const Buffer& original);

  // Manual devices only: mixes `frames` output frames and hands them to the sink.
  Status Render(std::size_t frames);

  class Sink;

 private:
  Device(std::unique_ptr<Sink> sink, bool manual);
  void RunMixerThread();

  std::shared_ptr<internal::Mixer> mixer_;
  std::unique_ptr<Sink> sink_;
  struct Thread;
  std::unique_ptr<Thread> thread_;
  int cooperative_level_ = 0;
};

}  // namespace platform::audio
