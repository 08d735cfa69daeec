// The installer's music as it really runs: "Back.ogg", looping, from the sample music, into
// the WAVE-file output. Rendered frame-exactly (a manual output, refilled every 250 ms of
// sound), so the written PCM can be compared with the decoded file, repeated.
#include <gtest/gtest.h>

#include "installer/sound/tests/sound_files.h"
#include "installer/sound/tests/sound_fixture.h"

namespace installer::sound {
namespace {

using namespace installer::sound::testing;

constexpr std::size_t kRefillFrames = 44100 / 4;  // the refill thread's 250 ms
constexpr int kSeconds = 20;                      // two and a half times round the loop

TEST_F(SoundTest, LoopingBackOggPlaysSeamlesslyIntoTheWavFile) {
  std::vector<std::int16_t> music = tools::SampleMusic();
  ASSERT_TRUE(tools::WriteOggVorbis("Back.ogg", 2, tools::kSampleMusicRate, music));

  // What the file decodes to, once.
  OggDecoder decoder;
  ASSERT_EQ(decoder.Open("Back.ogg"), 0);
  ASSERT_EQ(decoder.data_size(), music.size() * 2);
  std::vector<std::int16_t> once(music.size());
  ASSERT_EQ(decoder.Read(reinterpret_cast<std::uint8_t*>(once.data()),
                         static_cast<int>(decoder.data_size()), false),
            static_cast<int>(decoder.data_size()));

  SoundEffect back;
  ASSERT_TRUE(back.Load("Back.ogg", true));
  ASSERT_TRUE(Ds(back.sound())->streams());  // 8 s: more than the 1 MiB ring holds
  back.Play();
  for (int pass = 0; pass < kSeconds * 4; ++pass) {
    ASSERT_TRUE(SoundDevice()->Render(kRefillFrames));
    RefillStreams();
  }
  EXPECT_TRUE(back.sound()->IsPlaying());

  std::vector<std::int16_t> out = Output();
  ASSERT_EQ(out.size(), kSeconds * 44100u * 2);
  std::size_t loud = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    ASSERT_EQ(out[i], once[i % once.size()]) << "sample " << i << " of the output";
    if (out[i] > 1000 || out[i] < -1000) ++loud;
  }
  EXPECT_GT(loud, out.size() / 4);
  EXPECT_TRUE(notices_.empty());
}

}  // namespace
}  // namespace installer::sound
