/*
 * A handle passes its calls on to one registered sound under the sound lock, giving Play the loop
 * choice kept from Load.
 */
#include <filesystem>

#include "installer/sound/sound.h"
#include "installer/sound/system.h"
#include "platform/paths.h"

namespace installer::sound {

bool SoundEffect::Load(std::string_view path, bool loop) {
  std::error_code error;
  // With the error argument, a failed check returns false instead of throwing.
  if (!std::filesystem::exists(platform::paths::AnsiToHostPath(path), error)) return false;
  std::lock_guard lock(SoundLock());
  loop_ = loop;
  sound_ = CreateSound(path, 0);
  return true;
}

void SoundEffect::Play() {
  std::lock_guard lock(SoundLock());
  if (sound_) sound_->Play(loop_);
}

void SoundEffect::Stop() {
  std::lock_guard lock(SoundLock());
  if (sound_) sound_->Rewind();
}

void SoundEffect::Release() {
  std::lock_guard lock(SoundLock());
  if (sound_) DestroySound(sound_);
  // Cleared so that a second Release, such as the destructor's, does nothing.
  sound_ = nullptr;
}

}  // namespace installer::sound
