// Ogg Vorbis encoding for the tools and tests that need sound files: the sample disc's music
// and the sound system's test files. Nothing of the installer itself encodes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "platform/result.h"

namespace installer::sound::tools {

// Encodes interleaved 16-bit samples (`channels` per frame) at `rate` Hz into `path`, written
// through a temporary file. The decoded length is exactly the number of frames given.
platform::Status WriteOggVorbis(const std::filesystem::path& path, int channels, int rate,
                                std::span<const std::int16_t> samples, float quality = 0.3f);

// A calm eight-second loop (44100 Hz, stereo, interleaved): four chords of two seconds with a
// soft arpeggio, quiet at both ends so that it repeats without a click. Longer than 1 MiB of
// PCM, so the installer streams it.
inline constexpr int kSampleMusicRate = 44100;
std::vector<std::int16_t> SampleMusic();

}  // namespace installer::sound::tools
