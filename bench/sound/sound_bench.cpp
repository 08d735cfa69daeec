// The sound system's costs on the installer's music (the sample "Back.ogg", 8 s, streamed):
// the first load (decoding the whole 1 MiB ring), one 250 ms refill (about 44100 bytes of
// decoding), and mixing 250 ms of output, at the buffer's own rate and resampled.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "installer/sound/ds_sound.h"
#include "installer/sound/sound.h"
#include "installer/sound/tools/ogg_writer.h"
#include "platform/testing.h"

namespace {

using namespace installer::sound;

constexpr std::uint32_t kQuarterSecondBytes = 44100;  // 250 ms of 44100 Hz stereo 16-bit
constexpr std::size_t kQuarterSecondFrames = 44100 / 4;

// The music file and a manual, silent output, set up once for every benchmark.
struct Setup {
  Setup() {
    if (!tools::WriteOggVorbis("Back.ogg", 2, tools::kSampleMusicRate, tools::SampleMusic(),
                               0.5f)) {
      std::abort();
    }
    SoundOptions options;
    options.device = {"null", true};
    options.refill_thread = false;
    InitSound(nullptr, options);
    SetGroupVolume(1.0f, 0);
  }
  std::string Music() const { return "Back.ogg"; }  // sound names are Windows-form paths
  platform::testing::TempDir dir;
  platform::testing::ScopedCurrentDir cwd{dir.path()};
};

Setup& Shared() {
  static Setup setup;
  return setup;
}

void BM_LoadBackOgg(benchmark::State& state) {
  const std::string path = Shared().Music();
  for (auto _ : state) {
    Sound* sound = CreateSound(path, 0);
    benchmark::DoNotOptimize(sound);
    DestroySound(sound);
  }
  state.SetBytesProcessed(state.iterations() * kStreamRingBytes);
}
BENCHMARK(BM_LoadBackOgg)->Unit(benchmark::kMillisecond);

void BM_RefillQuarterSecond(benchmark::State& state) {
  auto* sound = static_cast<DsSound*>(CreateSound(Shared().Music(), 0));
  sound->Play(true);
  std::uint32_t cursor = 0;
  for (auto _ : state) {
    cursor = (cursor + kQuarterSecondBytes) % kStreamRingBytes;
    (void)sound->buffer()->SetCurrentPosition(cursor);
    sound->Refill();
  }
  state.SetBytesProcessed(state.iterations() * kQuarterSecondBytes);
  DestroySound(sound);
}
BENCHMARK(BM_RefillQuarterSecond)->Unit(benchmark::kMicrosecond);

// Argument: the buffer's frequency; 44100 mixes frame for frame, 22050 interpolates.
void BM_MixQuarterSecond(benchmark::State& state) {
  auto* sound = static_cast<DsSound*>(CreateSound(Shared().Music(), 0));
  sound->SetFrequency(static_cast<float>(state.range(0)) / 44100.0f);
  sound->Play(true);
  for (auto _ : state) (void)SoundDevice()->Render(kQuarterSecondFrames);
  state.SetItemsProcessed(state.iterations() * kQuarterSecondFrames);
  DestroySound(sound);
}
BENCHMARK(BM_MixQuarterSecond)->Arg(44100)->Arg(22050)->Unit(benchmark::kMicrosecond);

}  // namespace
