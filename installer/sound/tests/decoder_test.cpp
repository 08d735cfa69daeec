/*
 * Checks the two decoders against files written on the spot: WAVE files put together chunk by
 * chunk, Ogg files run through the encoder. A test opens a file, checks the format and data size
 * taken from it, then reads more than the file holds. Read returns the count of real bytes and
 * fills what is left of the buffer with silence, or with looping on starts over at the first
 * sample. Refused, cut and empty files go through the same calls, so a failed Open must leave a
 * decoder that can still be read.
 */
#include "installer/sound/decoder.h"

#include <gtest/gtest.h>

#include <sstream>

#include "installer/sound/sound.h"
#include "installer/sound/tests/sound_files.h"

namespace installer::sound {
namespace {

using namespace installer::sound::testing;
using platform::testing::ReadBytes;
using platform::testing::ScopedCurrentDir;
using platform::testing::TempDir;
using platform::testing::WriteBytes;

enum class Kind { None, Wav, Ogg };

// A null pointer and a decoder of neither class both give None, so a refused path needs no case of
// its own.
Kind KindOf(const SoundDecoder* decoder) {
  if (!decoder) return Kind::None;
  if (dynamic_cast<const WavDecoder*>(decoder)) return Kind::Wav;
  if (dynamic_cast<const OggDecoder*>(decoder)) return Kind::Ogg;
  return Kind::None;
}

TEST(CreateDecoder, ChoosesByExtensionIgnoringCase) {
  // None of these files exists, so the choice must rest on the name alone. What follows the last
  // dot counts: the dot in the folder "a.b" does not disturb "c.wav", and "a.ogg.bak" is not an
  // Ogg file.
  const std::pair<const char*, Kind> cases[] = {
      {"Back.ogg", Kind::Ogg}, {"a.OGG", Kind::Ogg},          {"x.WaV", Kind::Wav},
      {".ogg", Kind::Ogg},     {"C:\\a.b\\c.wav", Kind::Wav}, {"a.ogg.bak", Kind::None},
      {"ab", Kind::None},      {"noext", Kind::None},         {"", Kind::None},
      {"a.mp3", Kind::None},   {"a.oggx", Kind::None},        {"a.", Kind::None},
  };
  for (const auto& [path, kind] : cases) EXPECT_EQ(KindOf(CreateDecoder(path).get()), kind) << path;
}

class DecoderTest : public ::testing::Test {
 protected:
  // Declared before cwd_, which needs its path; members are destroyed in reverse, so cwd_ goes
  // before the folder does.
  TempDir dir_;
  ScopedCurrentDir cwd_{dir_.path()};
};

TEST_F(DecoderTest, OggDecodesToTheExactSampleCount) {
  for (int channels : {1, 2}) {
    WriteOgg("t.ogg", 12345, channels, 22050);
    OggDecoder decoder;
    ASSERT_EQ(decoder.Open("t.ogg"), 0);
    const auto& f = decoder.format();
    EXPECT_EQ(f.format_tag, 1);
    EXPECT_EQ(f.channels, channels);
    EXPECT_EQ(f.samples_per_sec, 22050u);
    EXPECT_EQ(f.bits_per_sample, 16);
    EXPECT_EQ(f.block_align, channels * 2);
    EXPECT_EQ(f.avg_bytes_per_sec, 22050u * channels * 2);
    // Frames times channels times two bytes: 24690 for mono, 49380 for stereo.
    const std::uint32_t size = 12345u * channels * 2;
    ASSERT_EQ(decoder.data_size(), size);
    // The 0xAA fill makes sure that a zero found later was written by Read.
    std::vector<std::uint8_t> pcm(size + 100, 0xAA);
    EXPECT_EQ(decoder.Read(pcm.data(), static_cast<int>(size), false), static_cast<int>(size));
    EXPECT_EQ(decoder.position(), size);
    // Past the end: silence, and no real bytes.
    EXPECT_EQ(decoder.Read(pcm.data() + size, 100, false), 0);
    EXPECT_EQ(pcm[size], 0);
    EXPECT_EQ(pcm[size + 99], 0);
    // Not silent: the tone is there.
    EXPECT_NE(std::count(pcm.begin(), pcm.begin() + size, 0), static_cast<long>(size));
  }
}

TEST_F(DecoderTest, OggLoopsBackToTheStartAndStopsWithSilence) {
  WriteOgg("t.ogg", 5000, 2, 44100);
  OggDecoder decoder;
  ASSERT_EQ(decoder.Open("t.ogg"), 0);
  // 5000 stereo frames make 20000 bytes, so the looping read below asks for 23000 and its last
  // 3000 must repeat the first 3000.
  const int size = static_cast<int>(decoder.data_size());
  std::vector<std::uint8_t> looped(size + 3000);
  EXPECT_EQ(decoder.Read(looped.data(), static_cast<int>(looped.size()), true),
            static_cast<int>(looped.size()));
  EXPECT_TRUE(std::equal(looped.begin() + size, looped.end(), looped.begin()));
  // The position counts from the start of the data, not over all passes: 23000 bytes read leave it
  // at 3000.
  EXPECT_EQ(decoder.position(), 3000u);

  // Without this the next read would start at byte 3000 and find only 17000 bytes.
  decoder.Rewind();
  std::vector<std::uint8_t> once(size + 3000, 0xAA);
  EXPECT_EQ(decoder.Read(once.data(), static_cast<int>(once.size()), false), size);
  EXPECT_TRUE(std::equal(once.begin(), once.begin() + size, looped.begin()));
  EXPECT_TRUE(std::all_of(once.begin() + size, once.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST_F(DecoderTest, OggWithoutSamplesLoopsIntoSilenceInsteadOfRecursing) {
  // With no samples, going back to the start yields nothing again, so a looping read has to give
  // up and return 0.
  WriteOgg("empty.ogg", 0, 2, 44100);
  OggDecoder decoder;
  ASSERT_EQ(decoder.Open("empty.ogg"), 0);
  EXPECT_EQ(decoder.data_size(), 0u);
  std::vector<std::uint8_t> out(64, 0xAA);
  EXPECT_EQ(decoder.Read(out.data(), 64, true), 0);
  EXPECT_EQ(out[63], 0);
}

TEST_F(DecoderTest, WavReadsFormatAndDataPastOtherChunks) {
  // The odd length makes Chunk add a pad byte after the data, which must not show up in
  // data_size().
  std::string data = Pattern(1001);
  // A LIST chunk of odd size before "fmt " and a pad byte: both skipped.
  WriteBytes("t.wav", Riff(Chunk("LIST", "INFOabc") + FormatChunk(1, 11025, 8) +
                           Chunk("junk", "x") + Chunk("data", data)));
  WavDecoder decoder;
  ASSERT_EQ(decoder.Open("t.wav"), 0);
  EXPECT_EQ(decoder.format().channels, 1);
  EXPECT_EQ(decoder.format().samples_per_sec, 11025u);
  EXPECT_EQ(decoder.format().bits_per_sample, 8);
  EXPECT_EQ(decoder.format().block_align, 1);
  ASSERT_EQ(decoder.data_size(), 1001u);
  std::string out(1001, '\0');
  EXPECT_EQ(decoder.Read(reinterpret_cast<std::uint8_t*>(out.data()), 1001, false), 1001);
  EXPECT_EQ(out, data);
  // 8-bit silence is 128.
  std::uint8_t tail[4] = {1, 2, 3, 4};
  EXPECT_EQ(decoder.Read(tail, 4, false), 0);
  EXPECT_EQ(tail[3], 0x80);
  // Looping starts over at the data chunk.
  std::string twice(1500, '\0');
  decoder.Rewind();
  EXPECT_EQ(decoder.Read(reinterpret_cast<std::uint8_t*>(twice.data()), 1500, true), 1500);
  // 1500 bytes are one full pass of 1001 and the first 499 of the next.
  EXPECT_EQ(twice, data + data.substr(0, 499));
}

TEST_F(DecoderTest, WavWithTruncatedDataPlaysWhatIsThere) {
  std::string file = WavFile(2, 44100, 16, Pattern(1000));
  // The file is 44 bytes of headers and 1000 of data. The cut leaves 600, while the data chunk
  // still claims 1000.
  WriteBytes("cut.wav", file.substr(0, file.size() - 400));
  WavDecoder decoder;
  ASSERT_EQ(decoder.Open("cut.wav"), 0);
  EXPECT_EQ(decoder.data_size(), 600u);
  std::string out(1000, '\x55');
  EXPECT_EQ(decoder.Read(reinterpret_cast<std::uint8_t*>(out.data()), 1000, false), 600);
  EXPECT_EQ(out.substr(0, 600), Pattern(600));
}

TEST_F(DecoderTest, BadFilesAreRefusedWithoutACrash) {
  WriteOgg("good.ogg", 20000, 2, 44100);
  std::string ogg = ReadBytes("good.ogg");
  std::string wav = WavFile(2, 44100, 16, Pattern(64));
  // The 30-byte cut falls 10 bytes into the 16-byte format data. "chunk past the end" claims
  // nearly 2 GiB for a format chunk with nothing behind it.
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"noise", Pattern(5000)},
      {"riff only", "RIFF"},
      {"no fmt", Riff(Chunk("data", Pattern(64)))},
      {"short fmt", Riff(Chunk("fmt ", Le(1, 2) + Le(2, 2)) + Chunk("data", Pattern(64)))},
      {"no data", Riff(FormatChunk(2, 44100, 16))},
      {"chunk past the end", "RIFF" + Le(4000, 4) + "WAVE" + "fmt " + Le(0x7FFFFFF0, 4)},
      {"cut in the header", wav.substr(0, 30)},
      {"ogg headers cut", ogg.substr(0, 200)},
      {"ogg as wav", ogg},
  };
  for (const auto& [name, bytes] : cases) {
    WriteBytes("bad.wav", bytes);
    WriteBytes("bad.ogg", bytes);
    WavDecoder wav_decoder;
    EXPECT_NE(wav_decoder.Open("bad.wav"), 0) << name;
    std::uint8_t out[16];
    // Looping is on, so a decoder that failed to open must not keep trying to start over.
    EXPECT_EQ(wav_decoder.Read(out, 16, true), 0) << name;
    // These bytes are a good Ogg file, which only the WAVE decoder has to refuse.
    if (std::string(name) == "ogg as wav") continue;
    OggDecoder ogg_decoder;
    EXPECT_NE(ogg_decoder.Open("bad.ogg"), 0) << name;
    EXPECT_EQ(ogg_decoder.Read(out, 16, true), 0) << name;
  }
  WavDecoder wav_decoder;
  // A missing file gives exactly 1; for the bad contents above any code but 0 will do.
  EXPECT_EQ(wav_decoder.Open("missing.wav"), 1);
  OggDecoder ogg_decoder;
  EXPECT_EQ(ogg_decoder.Open("missing.ogg"), 1);
}

TEST_F(DecoderTest, OggCutInTheMiddleEndsEarlyWithoutACrash) {
  // Noise, so that the audio pages outweigh the headers.
  std::vector<std::int16_t> noise(44100 * 2);
  // The fixed seed gives the same noise on every run. Unsigned arithmetic wraps at 32 bits, and
  // the upper 16 bits become the sample.
  std::uint32_t seed = 1;
  for (auto& sample : noise)
    sample = static_cast<std::int16_t>((seed = seed * 1103515245 + 12345) >> 16);
  ASSERT_TRUE(tools::WriteOggVorbis("good.ogg", 2, 44100, noise));
  std::string ogg = ReadBytes("good.ogg");
  int opened = 0;
  for (std::size_t keep : {ogg.size() / 3, ogg.size() * 2 / 3, ogg.size() - 1}) {
    WriteBytes("cut.ogg", ogg.substr(0, keep));
    OggDecoder decoder;
    if (decoder.Open("cut.ogg") != 0) continue;  // refused: fine too
    if (decoder.data_size() > 0) ++opened;       // no audio page left at all: silence
    // The whole second is 44100 frames of 4 bytes. Even a file short by one byte must report less
    // than that.
    EXPECT_LT(decoder.data_size(), 44100u * 4);
    std::vector<std::uint8_t> out(44100 * 4 + 1000);
    EXPECT_LE(decoder.Read(out.data(), static_cast<int>(out.size()), false),
              static_cast<int>(decoder.data_size()));
    // What is there loops.
    EXPECT_EQ(decoder.Read(out.data(), static_cast<int>(out.size()), true),
              decoder.data_size() > 0 ? static_cast<int>(out.size()) : 0);
  }
  // Keeps the test from passing when every cut file was refused or came out empty.
  EXPECT_GT(opened, 0);
}

TEST_F(DecoderTest, OpenAgainClosesTheFirstFile) {
  WriteOgg("a.ogg", 1000, 1, 8000);
  WriteOgg("b.ogg", 2000, 2, 8000);
  OggDecoder decoder;
  ASSERT_EQ(decoder.Open("a.ogg"), 0);
  ASSERT_EQ(decoder.Open("b.ogg"), 0);
  // 2000 stereo frames of 4 bytes, from "b.ogg"; "a.ogg" would give 2000.
  EXPECT_EQ(decoder.data_size(), 8000u);
  // Close hands back the code it is given, also on the second call, when nothing is open any more.
  EXPECT_EQ(decoder.Close(7), 7);
  EXPECT_EQ(decoder.Close(3), 3);
}

TEST(WavDecoder, OpensFromAStream) {
  WavDecoder decoder;
  // The stream is moved in, so the decoder owns it from here on.
  ASSERT_EQ(decoder.Open(std::make_unique<std::istringstream>(WavFile(1, 8000, 16, "abcd"))), 0);
  EXPECT_EQ(decoder.data_size(), 4u);
}

}  // namespace
}  // namespace installer::sound
