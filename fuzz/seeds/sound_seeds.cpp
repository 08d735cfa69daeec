// Seeds of the sound readers:
//   fuzz_wav_reader/  WAVE files of 8 and 16 bits, mono and stereo, one with a chunk before
//                     its data and one whose data is odd-sized (a pad byte follows)
//   fuzz_ogg_decoder/ short Ogg Vorbis files by the project's encoder: a slice of the sample
//                     music and a mono tone
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fuzz/seeds/seed_files.h"
#include "installer/sound/tests/sound_files.h"
#include "installer/sound/tools/ogg_writer.h"

namespace fuzz_seeds {
namespace {

namespace sound = installer::sound;
using sound::testing::Chunk;
using sound::testing::FormatChunk;
using sound::testing::Pattern;
using sound::testing::Riff;
using sound::testing::WavFile;

void WriteOgg(SeedFiles& seeds, const char* name, int channels, int rate,
              std::span<const std::int16_t> samples) {
  auto written = sound::tools::WriteOggVorbis(seeds.Folder("fuzz_ogg_decoder") / name, channels,
                                              rate, samples);
  if (!written) seeds.Fail(written.error());
}

}  // namespace

void WriteSoundSeeds(SeedFiles& seeds) {
  constexpr char kWav[] = "fuzz_wav_reader";
  seeds.Put(kWav, "mono8.wav", WavFile(1, 8000, 8, Pattern(301)));
  seeds.Put(kWav, "stereo16.wav", WavFile(2, 22050, 16, Pattern(4000)));
  seeds.Put(kWav, "list_before_data.wav",
            Riff(FormatChunk(1, 11025, 16) + Chunk("LIST", "INFOISFT" + Pattern(9)) +
                 Chunk("data", Pattern(1202))));
  seeds.Put(kWav, "odd_data.wav", WavFile(1, 8000, 8, Pattern(77)));

  // A quarter of a second from the middle of the sample music (its ends are quiet) keeps the
  // seed small and the runs fast.
  const std::vector<std::int16_t> music = sound::tools::SampleMusic();
  const std::size_t stereo_second = std::size_t{sound::tools::kSampleMusicRate} * 2;
  const std::size_t from = std::min(music.size(), stereo_second);
  WriteOgg(seeds, "music_slice.ogg", 2, sound::tools::kSampleMusicRate,
           std::span(music).subspan(from, std::min(stereo_second / 4, music.size() - from)));
  const std::vector<std::int16_t> tone = sound::testing::Tone(2000, 1, 8000);
  WriteOgg(seeds, "tone_mono.ogg", 1, 8000, tone);
}

}  // namespace fuzz_seeds
