/*
 * Plays a sound through an audio buffer in one of two modes, which Load chooses. A short sound is
 * decoded once into a buffer of its own size and its decoder is dropped; a longer one, or one of
 * group 1, keeps its decoder in decoder_, and Refill writes fresh PCM behind the play cursor of a
 * ring. The other methods tell the modes apart by whether decoder_ is set. written_ counts the
 * bytes put into the buffer since the start, and for a stream its remainder by the ring size is
 * the next write position.
 */
#include "installer/sound/ds_sound.h"

#include "installer/sound/system.h"
#include "installer/sound/volume.h"

namespace installer::sound {
namespace {

using platform::audio::BufferDesc;

constexpr std::uint32_t kStreamFlags = platform::audio::kGetCurrentPosition2 |
                                       platform::audio::kCtrlVolume | platform::audio::kCtrlPan |
                                       platform::audio::kCtrlFrequency;  // 0x100e0
constexpr std::uint32_t kStaticFlags = platform::audio::kStatic | platform::audio::kCtrlFrequency |
                                       platform::audio::kCtrlPan |
                                       platform::audio::kCtrlVolume;  // 0xe2
constexpr float kOutputRate = 44100.0f;

// The refill thread's group: a sound of it streams whatever its size.
constexpr int kStreamingGroup = 1;

std::unique_ptr<platform::audio::Buffer> MakeBuffer(const BufferDesc& desc) {
  platform::audio::Device* device = SoundDevice();
  if (!device) return nullptr;
  auto buffer = device->CreateBuffer(desc);
  // A buffer that cannot be made leaves a sound without a buffer, which does nothing.
  return buffer ? std::move(*buffer) : nullptr;
}

}  // namespace

DsSound::DsSound(std::string_view name, int group) {
  SetName(name);
  SetGroup(group);
}

DsSound::~DsSound() {
  // The lock keeps a refill pass away from the buffer and the decoder while they go; DestroySound
  // already holds it, which a recursive lock allows.
  std::lock_guard lock(SoundLock());
  if (buffer_) buffer_->Stop();
  buffer_.reset();
  decoder_.reset();
}

// A region that runs past the buffer's end comes back in two parts. With offset 1,000,000 and
// 148,576 bytes in the ring, the first part has 48,576 bytes and the second has 100,000 at the
// buffer's start. They are filled in that order so the PCM stays continuous. The count from Read
// is not needed, since the decoder pads with silence itself.
void DsSound::Fill(SoundDecoder& decoder, std::uint32_t offset, std::uint32_t bytes) {
  if (!buffer_) return;
  auto range = buffer_->Lock(offset, bytes);
  if (!range) return;
  decoder.Read(range->first.data(), static_cast<int>(range->first.size()), Loops());
  if (!range->second.empty()) {
    decoder.Read(range->second.data(), static_cast<int>(range->second.size()), Loops());
  }
  (void)buffer_->Unlock();
}

void DsSound::Load() {
  std::lock_guard lock(SoundLock());
  if (name_.empty() || !SoundDevice()) return;
  std::unique_ptr<SoundDecoder> decoder = CreateDecoder(name_);
  if (!decoder || decoder->Open(name_) != 0) {
    ShowBadFile(name_);
    return;
  }
  BufferDesc desc;
  desc.format = decoder->format();
  written_ = 0;
  // Exactly 1,048,576 bytes still counts as static. At 44100 Hz, 16-bit stereo (176,400 bytes a
  // second) the limit is about 5.9 seconds.
  if (decoder->data_size() > kStreamRingBytes || group() == kStreamingGroup) {
    desc.flags = kStreamFlags;
    desc.bytes = kStreamRingBytes;
    buffer_ = MakeBuffer(desc);
    Fill(*decoder, 0, kStreamRingBytes);
    written_ += kStreamRingBytes;
    // Only from here on does streams() return true; the first fill therefore gets the decoder as
    // an argument.
    decoder_ = std::move(decoder);
  } else {
    desc.flags = kStaticFlags;
    desc.bytes = decoder->data_size();
    buffer_ = MakeBuffer(desc);
    Fill(*decoder, 0, decoder->data_size());
    written_ += decoder->data_size();
  }
  // The new buffer knows nothing of the stored volume or the group's volume, so both are applied
  // now.
  SetVolume(volume_);
}

void DsSound::ReleaseBuffer() {
  std::lock_guard lock(SoundLock());
  if (buffer_) buffer_->Stop();
  buffer_.reset();
}

void DsSound::Play(bool loop) {
  std::lock_guard lock(SoundLock());
  // Set before the buffer check, because later fills and the end test in Refill read the loop
  // choice from this flag.
  SetFlag(kFlagLoop, loop);
  if (!buffer_) return;
  if (buffer_->GetStatus() & platform::audio::kStatusBufferLost) (void)buffer_->Restore();
  // A stream always plays its ring round and round; the refill decides where it ends.
  (void)buffer_->Play(loop || streams());
  SetFlag(kFlagPlaying, true);
  // RefillStreams passes over sounds without this flag, so a stream would repeat its old ring
  // contents if it were not set.
  if (streams()) SetFlag(kFlagRefill, true);
}

// Leaves written_ and the decoder where they are, so a later Play goes on with the stream; going
// back to the start is Rewind's work.
void DsSound::Stop() {
  std::lock_guard lock(SoundLock());
  SetFlag(kFlagRefill, false);
  if (buffer_) buffer_->Stop();
  SetFlag(kFlagPlaying, false);
}

void DsSound::Rewind() {
  std::lock_guard lock(SoundLock());
  SetFlag(kFlagRefill, false);
  if (!buffer_) return;
  buffer_->Stop();
  (void)buffer_->SetCurrentPosition(0);
  // A static buffer still holds the whole sound, so moving the cursor is enough. The ring has been
  // overwritten along the way and must be decoded again from the start.
  if (streams()) {
    written_ = 0;
    decoder_->Rewind();
    Fill(*decoder_, 0, kStreamRingBytes);
    written_ += kStreamRingBytes;
  }
  SetFlag(kFlagPlaying, false);
}

void DsSound::SetVolume(float volume) {
  std::lock_guard lock(SoundLock());
  volume_ = volume;
  if (buffer_) (void)buffer_->SetVolume(VolumeToBuffer(volume, GroupVolume(group())));
}

void DsSound::SetFrequency(float ratio) {
  std::lock_guard lock(SoundLock());
  if (buffer_) (void)buffer_->SetFrequency(FrequencyToBuffer(ratio));
}

void DsSound::SetPan(float pan) {
  std::lock_guard lock(SoundLock());
  pan_ = pan;
  if (buffer_) (void)buffer_->SetPan(PanToBuffer(pan));
}

Sound* DsSound::Duplicate() {
  std::lock_guard lock(SoundLock());
  auto* copy = new DsSound();
  // The copy is registered here, so callers must not register it again.
  RegisterSound(copy);
  copy->SetName(name_);
  copy->SetGroup(group());
  copy->volume_ = volume_;
  // Must come before Load, whose first fill reads the flag to choose between starting over and
  // silence at the end of the data.
  copy->SetFlag(kFlagLoop, Loops());
  if (streams()) {
    copy->Load();  // its own decoder and ring
  } else if (buffer_ && SoundDevice()) {
    auto duplicate = SoundDevice()->DuplicateBuffer(*buffer_);
    if (duplicate) copy->buffer_ = std::move(*duplicate);
  }
  return copy;
}

float DsSound::GetFrequency() {
  std::lock_guard lock(SoundLock());
  return buffer_ ? static_cast<float>(buffer_->GetFrequency()) / kOutputRate : 0.0f;
}

float DsSound::GetVolume() {
  std::lock_guard lock(SoundLock());
  float group_volume = GroupVolume(group());
  // Groups never given a volume stand at 0; dividing by it would give NaN.
  if (!buffer_ || group_volume == 0.0f) return volume_;
  volume_ = BufferToVolume(buffer_->GetVolume(), group_volume);
  return volume_;
}

float DsSound::GetPan() {
  std::lock_guard lock(SoundLock());
  return pan_;
}

bool DsSound::IsPlaying() {
  std::lock_guard lock(SoundLock());
  if (!buffer_ || !(flags() & kFlagPlaying)) return false;
  bool playing = (buffer_->GetStatus() & platform::audio::kStatusPlaying) != 0;
  // A static sound that has run out is noticed here: the flag follows the buffer's status at each
  // query.
  SetFlag(kFlagPlaying, playing);
  return playing;
}

std::uint64_t DsSound::written() const {
  std::lock_guard lock(SoundLock());
  return written_;
}

void DsSound::Refill() {
  std::lock_guard lock(SoundLock());
  if (!buffer_ || !decoder_) return;
  const std::uint32_t play = buffer_->GetCurrentPosition();
  const auto write = static_cast<std::uint32_t>(written_ % kStreamRingBytes);
  // The subtraction may wrap below zero, and adding the ring size brings it back. With play at
  // 100,000 and write at 1,000,000, the result is 148,576 bytes free.
  std::uint32_t free = play - write;
  if (write > play) free += kStreamRingBytes;
  // Equal positions mean a full ring, as right after Load, when written_ is 1,048,576 and both
  // positions are 0.
  if (free == 0) return;
  Fill(*decoder_, write, free);
  const std::uint64_t written_before = written_;
  written_ += free;
  if (!Loops()) {
    // What is left between the play cursor and the write position has not been played yet.
    const std::uint64_t waiting = kStreamRingBytes - free;
    // Right after the first fill, with play at 44,100: free is 44,100, waiting is 1,004,476, and
    // played is 1,048,576 - 1,004,476 = 44,100.
    const std::uint64_t played = written_before - waiting;
    // Stops one refill's worth before the end, as the original did: the rest is silence or
    // the tail that Rewind's refill replaces.
    if (played + free >= decoder_->data_size()) Rewind();
  }
}

}  // namespace installer::sound
