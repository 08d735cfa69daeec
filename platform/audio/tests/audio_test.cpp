/*
 * Checks the public audio interface from the outside, mostly by listening to what the wav sink
 * wrote. A typical test creates a buffer, fills it through Lock() and Unlock(), calls Play(),
 * renders an exact number of frames and compares the samples in the file. Devices opened with true
 * mix only when Render() is called, which makes the output repeatable. The test that opens with
 * false lets the device's own thread mix and has to poll the file instead.
 */
#include "platform/audio.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/testing.h"

namespace platform::audio {
namespace {

using platform::testing::ReadBytes;
using platform::testing::ScopedEnv;
using platform::testing::TempDir;

// The interleaved stereo samples of a WAVE file the wav sink wrote.
std::vector<std::int16_t> ReadSinkFile(const std::filesystem::path& path) {
  // The header takes 44 bytes, with the data size at offset 40. Comparing that size with the real
  // file length proves the header was updated after the last write.
  std::string bytes = ReadBytes(path);
  EXPECT_GE(bytes.size(), 44u);
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(bytes.substr(36, 4), "data");
  std::uint32_t data_bytes;
  std::memcpy(&data_bytes, bytes.data() + 40, 4);
  EXPECT_EQ(data_bytes, bytes.size() - 44);
  std::vector<std::int16_t> samples((bytes.size() - 44) / 2);
  std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
  return samples;
}

// Derives the dependent fields so that they agree: 2 channels at 16 bits give a block_align of 4,
// and at 44100 Hz 176400 bytes per second. Tests that need an inconsistent format change a field
// afterwards.
WaveFormat Format(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits = 16) {
  WaveFormat f;
  f.channels = channels;
  f.samples_per_sec = rate;
  f.bits_per_sample = bits;
  f.block_align = static_cast<std::uint16_t>(channels * bits / 8);
  f.avg_bytes_per_sec = rate * f.block_align;
  return f;
}

constexpr std::uint32_t kAllControls = kCtrlVolume | kCtrlPan | kCtrlFrequency;

// A manual device writing to a WAVE file, with helpers to fill buffers.
class AudioTest : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so tests can use device_ without checking
  // it.
  void SetUp() override {
    auto opened = Device::Open({"wav:" + (dir_ / "out.wav").string(), true});
    ASSERT_TRUE(opened) << opened.error();
    device_ = std::move(*opened);
  }

  // Returns a stopped buffer holding the samples. Sizes are in bytes, hence the factor of 2. The
  // checks are EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
  // value.
  std::unique_ptr<Buffer> MakeBuffer(const WaveFormat& format,
                                     const std::vector<std::int16_t>& samples,
                                     std::uint32_t flags = kAllControls) {
    auto buffer =
        device_->CreateBuffer({flags, static_cast<std::uint32_t>(samples.size() * 2), format});
    EXPECT_TRUE(buffer) << buffer.error();
    // Locking from 0 over the full size never wraps, so the first part covers the whole buffer.
    auto range = (*buffer)->Lock(0, (*buffer)->desc().bytes);
    EXPECT_TRUE(range);
    std::memcpy(range->first.data(), samples.data(), range->first.size());
    EXPECT_TRUE((*buffer)->Unlock());
    return std::move(*buffer);
  }

  std::vector<std::int16_t> Output() { return ReadSinkFile(dir_ / "out.wav"); }

  // Members are destroyed in reverse order, so the device goes before the directory its file lives
  // in.
  TempDir dir_;
  std::unique_ptr<Device> device_;
};

TEST(AudioDevice, SinkIsChosenBySettingOrOption) {
  TempDir dir;
  ScopedEnv env("CASTELLAN_AUDIO", "null");
  // An empty name falls back to the environment setting; the next two opens name their sink
  // themselves.
  EXPECT_TRUE(Device::Open({"", true}));
  EXPECT_TRUE(Device::Open({"null", true}));
  EXPECT_TRUE(Device::Open({"wav:" + (dir / "a.wav").string(), true}));
  // An unknown sink, a wav sink without a file name, and a file in a directory that does not
  // exist, which the sink does not create.
  for (const std::string& bad :
       {std::string("bogus"), std::string("wav:"), "wav:" + (dir / "missing/a.wav").string()}) {
    auto device = Device::Open({bad, true});
    EXPECT_FALSE(device) << bad;
  }
  // With no name in the options the bad value can only come from the environment, so the error has
  // to mention the variable.
  ScopedEnv wrong("CASTELLAN_AUDIO", "speaker");
  auto device = Device::Open({"", true});
  ASSERT_FALSE(device);
  EXPECT_NE(device.error().find("CASTELLAN_AUDIO"), std::string::npos);
}

TEST_F(AudioTest, PrimaryFormatIsStereo44100Only) {
  EXPECT_TRUE(device_->SetPrimaryFormat(Format(2, 44100)));
  EXPECT_FALSE(device_->SetPrimaryFormat(Format(2, 22050)));
  EXPECT_FALSE(device_->SetPrimaryFormat(Format(1, 44100)));
  EXPECT_TRUE(device_->SetCooperativeLevel(nullptr, 2));
  EXPECT_EQ(device_->cooperative_level(), 2);
}

TEST_F(AudioTest, InvalidBuffersAreRefused) {
  struct Case {
    WaveFormat format;
    std::uint32_t bytes;
  };
  WaveFormat not_pcm = Format(2, 44100);
  not_pcm.format_tag = 3;
  WaveFormat wrong_align = Format(2, 44100);
  wrong_align.block_align = 2;
  // In order: 3 bytes are not a whole 4-byte frame, three channels, 12 bits, a format tag other
  // than PCM, a block_align of 2 where 4 is due, and rates just below 100 and just above 100000
  // Hz.
  for (const Case& c : {Case{Format(2, 44100), 3}, Case{Format(3, 44100), 64},
                        Case{Format(2, 44100, 12), 64}, Case{not_pcm, 64}, Case{wrong_align, 64},
                        Case{Format(2, 99), 64}, Case{Format(2, 100001), 64}}) {
    EXPECT_FALSE(device_->CreateBuffer({0, c.bytes, c.format}));
  }
  // The lower edge is accepted: a single frame at 100 Hz.
  EXPECT_TRUE(device_->CreateBuffer({0, 4, Format(2, 100)}));
}

TEST_F(AudioTest, OneShotBufferPlaysItsFramesThenStops) {
  std::vector<std::int16_t> ramp(100);
  // The ramp runs from -15000 to 14700 with no value repeated, so a skipped or doubled frame would
  // show.
  for (int i = 0; i < 100; ++i) ramp[i] = static_cast<std::int16_t>(i * 300 - 15000);
  auto buffer = MakeBuffer(Format(1, 44100), ramp);
  ASSERT_TRUE(buffer->Play(false));
  EXPECT_EQ(buffer->GetStatus(), kStatusPlaying);
  ASSERT_TRUE(device_->Render(60));
  // Positions are in bytes: 60 mono frames of 2 bytes each.
  EXPECT_EQ(buffer->GetCurrentPosition(), 120u);
  // Only 40 frames are left, so this call crosses the end. The other 50 frames must be silence,
  // and the cursor goes back to 0.
  ASSERT_TRUE(device_->Render(90));
  EXPECT_EQ(buffer->GetStatus(), 0u);
  EXPECT_EQ(buffer->GetCurrentPosition(), 0u);
  std::vector<std::int16_t> out = Output();
  ASSERT_EQ(out.size(), 300u);
  for (int i = 0; i < 150; ++i) {
    std::int16_t expected = i < 100 ? ramp[i] : 0;
    ASSERT_EQ(out[2 * i], expected) << i;
    // A mono buffer sounds equally on both sides.
    ASSERT_EQ(out[2 * i + 1], expected) << i;
  }
}

// The 20 samples make 10 stereo frames of 4 bytes. Starting at frame 8, 25 rendered frames pass
// the end three times and leave the cursor at frame 3, byte 12.
TEST_F(AudioTest, LoopingBufferWrapsSeamlessly) {
  std::vector<std::int16_t> frames(20);
  for (int i = 0; i < 20; ++i) frames[i] = static_cast<std::int16_t>((i % 2 ? -1 : 1) * i * 100);
  auto buffer = MakeBuffer(Format(2, 44100), frames);
  ASSERT_TRUE(buffer->SetCurrentPosition(8 * 4 + 3));  // rounded down to frame 8
  ASSERT_TRUE(buffer->Play(true));
  EXPECT_EQ(buffer->GetStatus(), kStatusPlaying | kStatusLooping);
  ASSERT_TRUE(device_->Render(25));
  EXPECT_EQ(buffer->GetCurrentPosition(), (8 + 25) % 10 * 4u);
  std::vector<std::int16_t> out = Output();
  // Frame 8 begins at sample 16, so the output is the sample list read round and round from there.
  for (int i = 0; i < 50; ++i) ASSERT_EQ(out[i], frames[(16 + i) % 20]) << i;
  // 40 is the size of the buffer, one past the last valid offset.
  EXPECT_FALSE(buffer->SetCurrentPosition(40));
}

TEST_F(AudioTest, StopKeepsThePlayCursor) {
  auto buffer = MakeBuffer(Format(2, 44100), std::vector<std::int16_t>(400, 1000));
  ASSERT_TRUE(buffer->Play(false));
  ASSERT_TRUE(device_->Render(30));
  buffer->Stop();
  ASSERT_TRUE(device_->Render(30));
  // The second Render() must not move the cursor, which stays at 30 frames of 4 bytes.
  EXPECT_EQ(buffer->GetCurrentPosition(), 120u);
  std::vector<std::int16_t> out = Output();
  // Sample 59 is the right side of the last frame before Stop(), and sample 60 the left side of
  // the first one after it.
  EXPECT_EQ(out[59], 1000);
  EXPECT_EQ(out[60], 0);
}

TEST_F(AudioTest, LockWrapsIntoTwoPartsAndShowsCurrentData) {
  auto buffer = MakeBuffer(Format(2, 44100), {1, 2, 3, 4, 5, 6, 7, 8});
  // The buffer holds 16 bytes, so 8 bytes from offset 12 cover 12 to 15 and then 0 to 3.
  auto range = buffer->Lock(12, 8);
  ASSERT_TRUE(range);
  EXPECT_EQ(range->first.size(), 4u);
  EXPECT_EQ(range->second.size(), 4u);
  // Byte 12 is the low byte of the seventh sample, and byte 0 that of the first.
  EXPECT_EQ(range->first[0], 7);
  EXPECT_EQ(range->second[0], 1);
  EXPECT_FALSE(buffer->Lock(0, 4));  // one lock at a time
  std::memset(range->first.data(), 0, 4);
  std::memset(range->second.data(), 0xFF, 4);
  ASSERT_TRUE(buffer->Unlock());
  EXPECT_FALSE(buffer->Unlock());
  auto whole = buffer->Lock(0, 16);
  ASSERT_TRUE(whole);
  // A fresh lock shows both parts written back: 0xFF at the start and 0 from byte 12, while byte 4
  // still holds the untouched third sample.
  EXPECT_EQ(whole->first[0], 0xFF);
  EXPECT_EQ(whole->first[4], 3);
  EXPECT_EQ(whole->first[12], 0);
  EXPECT_TRUE(whole->second.empty());
  ASSERT_TRUE(buffer->Unlock());
  // Refused: an offset at the end, a length beyond the whole buffer, and an empty range.
  EXPECT_FALSE(buffer->Lock(16, 1));
  EXPECT_FALSE(buffer->Lock(0, 17));
  EXPECT_FALSE(buffer->Lock(0, 0));
}

TEST_F(AudioTest, VolumeAndPanAttenuateInHundredthsOfADecibel) {
  struct Case {
    std::int32_t volume, pan;
    double left, right;  // expected gain per side
  };
  // Volume and pan multiply: in the last case the right side gets 0.1 from the volume alone, and
  // the left another 0.1 from the pan, 0.01 in all. -600 is 6 dB, or 10^-0.3.
  const Case cases[] = {
      {0, 0, 1.0, 1.0},     {-10000, 0, 0.0, 0.0}, {-600, 0, 0.501187, 0.501187},
      {0, 10000, 0.0, 1.0}, {0, -2000, 1.0, 0.1},  {-2000, 2000, 0.01, 0.1},
  };
  for (const Case& c : cases) {
    // Each case gets its own device and file, so the first two samples belong to that case alone.
    TempDir dir;
    auto device = Device::Open({"wav:" + (dir / "o.wav").string(), true});
    ASSERT_TRUE(device);
    auto buffer = (*device)->CreateBuffer({kAllControls, 8, Format(2, 44100)});
    ASSERT_TRUE(buffer);
    auto range = (*buffer)->Lock(0, 8);
    for (int i = 0; i < 4; ++i) {
      std::int16_t v = 20000;
      std::memcpy(range->first.data() + 2 * i, &v, 2);
    }
    ASSERT_TRUE((*buffer)->Unlock());
    ASSERT_TRUE((*buffer)->SetVolume(c.volume));
    ASSERT_TRUE((*buffer)->SetPan(c.pan));
    EXPECT_EQ((*buffer)->GetVolume(), c.volume);
    EXPECT_EQ((*buffer)->GetPan(), c.pan);
    ASSERT_TRUE((*buffer)->Play(true));
    ASSERT_TRUE((*device)->Render(1));
    std::vector<std::int16_t> out = ReadSinkFile(dir / "o.wav");
    // The tolerance of 1 absorbs the rounding to whole samples.
    EXPECT_NEAR(out[0], 20000 * c.left, 1.0) << c.volume << " " << c.pan;
    EXPECT_NEAR(out[1], 20000 * c.right, 1.0) << c.volume << " " << c.pan;
  }
}

TEST_F(AudioTest, ControlsNeedTheirFlagAndARange) {
  // Created without control flags, so even values within range are refused.
  auto plain = MakeBuffer(Format(2, 44100), {0, 0}, 0);
  EXPECT_FALSE(plain->SetVolume(-100));
  EXPECT_FALSE(plain->SetPan(100));
  EXPECT_FALSE(plain->SetFrequency(22050));
  auto buffer = MakeBuffer(Format(2, 44100), {0, 0});
  // Volume can only attenuate: 1 is just above the top of its range and -10001 just below the
  // floor. The frequency limits are tested on both sides, with 100 and 100000 themselves allowed.
  EXPECT_FALSE(buffer->SetVolume(1));
  EXPECT_FALSE(buffer->SetVolume(-10001));
  EXPECT_FALSE(buffer->SetPan(10001));
  EXPECT_FALSE(buffer->SetFrequency(99));
  EXPECT_FALSE(buffer->SetFrequency(100001));
  EXPECT_TRUE(buffer->SetFrequency(100));
  EXPECT_TRUE(buffer->SetFrequency(100000));
  EXPECT_EQ(buffer->GetFrequency(), 100000u);
}

TEST_F(AudioTest, FrequencySetsThePlaybackRate) {
  std::vector<std::int16_t> samples(100);
  for (int i = 0; i < 100; ++i) samples[i] = static_cast<std::int16_t>(i * 10);
  auto slow = MakeBuffer(Format(1, 44100), samples);
  // Half the output rate, so 100 output frames use up 50 source frames.
  ASSERT_TRUE(slow->SetFrequency(22050));
  ASSERT_TRUE(slow->Play(false));
  ASSERT_TRUE(device_->Render(100));
  EXPECT_EQ(slow->GetCurrentPosition(), 50u * 2);
  std::vector<std::int16_t> out = Output();
  // Halfway between two frames the mixer interpolates.
  EXPECT_EQ(out[2 * 20], 100);
  EXPECT_EQ(out[2 * 21], 105);
  // Without SetFrequency() a buffer plays at the rate of its format.
  auto low_rate = MakeBuffer(Format(1, 11025), samples);
  EXPECT_EQ(low_rate->GetFrequency(), 11025u);
}

TEST_F(AudioTest, EightBitSamplesAreCentredOn128) {
  auto buffer = device_->CreateBuffer({0, 4, Format(1, 44100, 8)});
  ASSERT_TRUE(buffer);
  auto range = (*buffer)->Lock(0, 4);
  // Silence, the highest value, the lowest value and the smallest step above silence.
  const std::uint8_t bytes[] = {128, 255, 0, 129};
  std::memcpy(range->first.data(), bytes, 4);
  ASSERT_TRUE((*buffer)->Unlock());
  ASSERT_TRUE((*buffer)->Play(false));
  ASSERT_TRUE(device_->Render(4));
  std::vector<std::int16_t> out = Output();
  EXPECT_EQ(out[0], 0);
  // Mono is written to both sides, so source frame i is found at sample 2 * i.
  EXPECT_EQ(out[2], 127 * 256);
  EXPECT_EQ(out[4], -128 * 256);
  EXPECT_EQ(out[6], 256);
}

TEST_F(AudioTest, DuplicateSharesDataButPlaysOnItsOwn) {
  auto original = MakeBuffer(Format(2, 44100), {100, 100, 200, 200, 300, 300});
  // The copy starts with the volume the original has now, yet setting it to 0 afterwards changes
  // the copy alone.
  ASSERT_TRUE(original->SetVolume(-10000));
  auto copy = device_->DuplicateBuffer(*original);
  ASSERT_TRUE(copy);
  EXPECT_EQ((*copy)->GetVolume(), -10000);
  ASSERT_TRUE((*copy)->SetVolume(0));
  // Only the left sample of the first frame is overwritten, after the copy was made. The copy must
  // play 7 there and still 100 on the right.
  auto range = original->Lock(0, 4);
  std::int16_t v = 7;
  std::memcpy(range->first.data(), &v, 2);
  ASSERT_TRUE(original->Unlock());
  ASSERT_TRUE((*copy)->Play(false));
  EXPECT_EQ(original->GetStatus(), 0u);
  ASSERT_TRUE(device_->Render(3));
  std::vector<std::int16_t> out = Output();
  EXPECT_EQ(out[0], 7);
  EXPECT_EQ(out[1], 100);
  EXPECT_EQ(out[4], 300);
  original.reset();  // the copy keeps the shared data alive
  // The three rendered frames were the whole buffer, so the one-shot copy has ended and its cursor
  // is back at 0.
  EXPECT_EQ((*copy)->GetCurrentPosition(), 0u);
}

TEST_F(AudioTest, SeveralBuffersMixAndClip) {
  auto a = MakeBuffer(Format(1, 44100), {30000, -1000});
  auto b = MakeBuffer(Format(1, 44100), {30000, 500});
  ASSERT_TRUE(a->Play(false));
  ASSERT_TRUE(b->Play(false));
  ASSERT_TRUE(device_->Render(2));
  std::vector<std::int16_t> out = Output();
  // The sum of 60000 is held at the 16-bit maximum instead of wrapping to a negative value; the
  // second frame sums to -500 unclipped.
  EXPECT_EQ(out[0], 32767);
  EXPECT_EQ(out[2], -500);
}

TEST(AudioDevice, OwnThreadKeepsPaceWithTheClock) {
  TempDir dir;
  auto device = Device::Open({"wav:" + (dir / "t.wav").string(), false});
  ASSERT_TRUE(device);
  auto buffer = (*device)->CreateBuffer({0, 400, Format(2, 44100)});
  ASSERT_TRUE(buffer);
  auto range = (*buffer)->Lock(0, 400);
  // Every byte is the same, so any sample of the buffer reads 0x1111 wherever the loop stands.
  std::memset(range->first.data(), 0x11, 400);
  ASSERT_TRUE((*buffer)->Unlock());
  // Takes the frame count from the file size: 44 header bytes, then 4 bytes per frame.
  auto frames_written = [&] { return (std::filesystem::file_size(dir / "t.wav") - 44) / 4; };
  // The thread has been writing silence since the device opened.
  const std::size_t before = frames_written();
  ASSERT_TRUE((*buffer)->Play(true));
  EXPECT_FALSE((*device)->Render(10));  // the thread mixes; nobody else may
  // Bounded poll: the thread must have written 50 ms more (a minute, for a busy machine).
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // 2205 frames are 50 ms at 44100 Hz.
  while (frames_written() < before + 2205 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_GE(frames_written(), before + 2205);
  // The device goes first, so that nothing is written while the file is read and its header
  // compared with its length.
  device->reset();
  std::vector<std::int16_t> out = ReadSinkFile(dir / "t.wav");
  EXPECT_EQ(out.back(), 0x1111);
  EXPECT_EQ((*buffer)->GetStatus(), kStatusPlaying | kStatusLooping);  // outlives the device
}

TEST(AudioDevice, SoundCardSinkOpensOnSdlsDummyDriver) {
  ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  auto device = Device::Open({"sdl2", true});
  // Whether the driver exists depends on how SDL was built, so a failed open skips the test.
  if (!device) GTEST_SKIP() << "SDL has no dummy audio driver here: " << device.error();
  auto buffer = (*device)->CreateBuffer({0, 400, Format(2, 44100)});
  ASSERT_TRUE(buffer);
  ASSERT_TRUE((*buffer)->Play(true));
  // The buffer was never filled, so only the success of the write is checked, not the sound.
  EXPECT_TRUE((*device)->Render(2048));
}

}  // namespace
}  // namespace platform::audio
