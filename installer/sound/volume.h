// The conversions between the sound system's linear settings and the output's units: volume
// and pan in hundredths of a decibel, frequency in Hz. rnd() rounds to the nearest integer,
// ties to even; the products are rounded to single precision first, as the original did.
#pragma once

#include <cstdint>

namespace installer::sound {

// rnd(255 x volume x group volume) = i; j = rnd(10000 x log10(1 + 9/8 x log2(1 + i)));
// the result is j - 10000 (full volume 0, silence -10000).
std::int32_t VolumeToBuffer(float volume, float group_volume);
// i = rnd(255 x (1 - |pan|)), j as above; sign(pan) x (10000 - j).
std::int32_t PanToBuffer(float pan);
// The inverse of VolumeToBuffer: t = 10^((v + 10000) / 10000) - 1, k = rnd(2^(8t/9) - 1),
// k / 255 / group volume. The caller keeps a group volume of 0 away from it.
float BufferToVolume(std::int32_t buffer_volume, float group_volume);
// rnd(ratio x 44100), limited to 100..100000 Hz.
std::uint32_t FrequencyToBuffer(float ratio);

}  // namespace installer::sound
