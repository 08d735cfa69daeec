// What the sound system's files share beyond sound.h: the one lock, the registry's entry
// points for sounds, the output window and the bad-file notice.
#pragma once

#include <mutex>
#include <string>

namespace installer::sound {

class Sound;

// Guards the registry, the globals, every sound operation and each refill. Recursive: a sound
// operation may call others (Refill rewinds, Duplicate registers and loads).
std::recursive_mutex& SoundLock();

void RegisterSound(Sound* sound);
void UnregisterSound(Sound* sound);  // empties the sound's entry, if it has one
void* SoundWindow();
void ShowBadFile(const std::string& name);

}  // namespace installer::sound
