/*
 * Implements the controls of a sound buffer on top of a voice that it shares with the mixer.
 * Playback state and sample data live in that voice and are touched only under the mixer's mutex,
 * while the description and the pending lock stay in the buffer itself. Sample data is changed by
 * Lock, then writing to the returned parts, then Unlock.
 */
#include <algorithm>
#include <cstring>

#include "platform/audio/mixer.h"

namespace platform::audio {

Buffer::Buffer(std::shared_ptr<internal::Mixer> mixer, std::shared_ptr<internal::Voice> voice,
               const BufferDesc& desc)
    : mixer_(std::move(mixer)), voice_(std::move(voice)), desc_(desc) {}

Buffer::~Buffer() {
  // The shared pointer keeps the mixer alive even when the device has already gone, so this call
  // still has a target.
  mixer_->Remove(voice_.get());
}

Result<LockedRange> Buffer::Lock(std::uint32_t offset, std::uint32_t bytes) {
  if (locked_) return Error{"the sound buffer is already locked"};
  if (offset >= desc_.bytes || bytes == 0 || bytes > desc_.bytes) {
    return Error{"lock range outside the sound buffer"};
  }
  auto pending = std::make_unique<Pending>();
  pending->offset = offset;
  pending->bytes = bytes;
  // The writer fills a copy; Unlock hands it over, so the mixer never reads a half-written frame.
  pending->staging = std::make_unique<std::uint8_t[]>(bytes);
  // Bytes up to the end of the buffer; the rest wraps to the start. With 1000 bytes, offset 900
  // and length 300, first is 100 and the other 200 come from offset 0.
  std::uint32_t first = std::min(bytes, desc_.bytes - offset);
  {
    std::lock_guard lock(mixer_->mutex);
    const std::uint8_t* data = voice_->data->data();
    std::memcpy(pending->staging.get(), data + offset, first);
    std::memcpy(pending->staging.get() + first, data, bytes - first);
  }
  LockedRange range{{pending->staging.get(), first},
                    {pending->staging.get() + first, bytes - first}};
  // Moving the pointer leaves the staging block where it is, so the spans in range stay valid
  // until Unlock.
  locked_ = std::move(pending);
  return range;
}

Status Buffer::Unlock() {
  if (!locked_) return Error{"the sound buffer is not locked"};
  std::uint32_t first = std::min(locked_->bytes, desc_.bytes - locked_->offset);
  {
    std::lock_guard lock(mixer_->mutex);
    std::uint8_t* data = voice_->data->data();
    std::memcpy(data + locked_->offset, locked_->staging.get(), first);
    std::memcpy(data, locked_->staging.get() + first, locked_->bytes - first);
  }
  // Frees the staging block: the spans that Lock returned must not be used after this.
  locked_.reset();
  return Ok();
}

Status Buffer::Play(bool looping) {
  std::lock_guard lock(mixer_->mutex);
  voice_->playing = true;
  // The position is left alone, so playing resumes at the cursor, and a call on a playing buffer
  // only changes its looping.
  voice_->looping = looping;
  return Ok();
}

void Buffer::Stop() {
  std::lock_guard lock(mixer_->mutex);
  voice_->playing = false;
}

std::uint32_t Buffer::GetStatus() const {
  std::lock_guard lock(mixer_->mutex);
  if (!voice_->playing) return 0;
  return kStatusPlaying | (voice_->looping ? kStatusLooping : 0);
}

Status Buffer::Restore() {
  return Ok();
}

std::uint32_t Buffer::GetCurrentPosition() const {
  std::lock_guard lock(mixer_->mutex);
  // The position is fixed point with whole frames in the upper 32 bits; the shift drops the
  // fraction.
  return static_cast<std::uint32_t>(voice_->position >> 32) * desc_.format.block_align;
}

Status Buffer::SetCurrentPosition(std::uint32_t bytes) {
  if (bytes >= desc_.bytes) return Error{"play position outside the sound buffer"};
  std::lock_guard lock(mixer_->mutex);
  // Widened to 64 bits before the shift, which would otherwise lose the frame number. With 4-byte
  // frames, 4099 becomes frame 1024 and reads back as 4096.
  voice_->position = std::uint64_t{bytes / desc_.format.block_align} << 32;
  return Ok();
}

Status Buffer::SetVolume(std::int32_t hundredths_db) {
  if (!(desc_.flags & kCtrlVolume)) return Error{"the sound buffer has no volume control"};
  if (hundredths_db < kVolumeMin || hundredths_db > kVolumeMax) {
    return Error{"volume outside -10000..0"};
  }
  std::lock_guard lock(mixer_->mutex);
  voice_->volume = hundredths_db;
  return Ok();
}

std::int32_t Buffer::GetVolume() const {
  std::lock_guard lock(mixer_->mutex);
  return voice_->volume;
}

Status Buffer::SetPan(std::int32_t pan) {
  if (!(desc_.flags & kCtrlPan)) return Error{"the sound buffer has no pan control"};
  if (pan < kPanLeft || pan > kPanRight) return Error{"pan outside -10000..10000"};
  std::lock_guard lock(mixer_->mutex);
  voice_->pan = pan;
  return Ok();
}

std::int32_t Buffer::GetPan() const {
  std::lock_guard lock(mixer_->mutex);
  return voice_->pan;
}

Status Buffer::SetFrequency(std::uint32_t hz) {
  if (!(desc_.flags & kCtrlFrequency)) return Error{"the sound buffer has no frequency control"};
  if (hz < kFrequencyMin || hz > kFrequencyMax) return Error{"frequency outside 100..100000 Hz"};
  std::lock_guard lock(mixer_->mutex);
  voice_->frequency = hz;
  return Ok();
}

std::uint32_t Buffer::GetFrequency() const {
  std::lock_guard lock(mixer_->mutex);
  return voice_->frequency;
}

}  // namespace platform::audio
