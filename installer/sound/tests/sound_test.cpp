/*
 * Takes sounds from file to output buffer and checks buffer contents, flags and the registry on
 * the way. Under the fixture no refill thread runs: a test moves the play cursor by hand or
 * renders a fixed number of frames, then calls RefillStreams itself, so each ring content can be
 * worked out beforehand. Pattern data shows which part of a file ended up where. The last three
 * tests set up the system themselves, because they need a missing device or a real refill thread.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "installer/sound/tests/sound_files.h"
#include "installer/sound/tests/sound_fixture.h"
#include "installer/sound/volume.h"

namespace installer::sound {
namespace {

using namespace installer::sound::testing;
using platform::testing::WriteBytes;
namespace audio = platform::audio;

// The ring size of a stream and also the largest data size that is still loaded whole.
constexpr std::uint32_t kMiB = kStreamRingBytes;

TEST_F(SoundTest, SmallSoundsAreStaticLargerOnesStream) {
  // Exactly the limit, which still fits; one byte more in "over.wav" turns the sound into a
  // stream.
  WriteBytes("fits.wav", WavFile(2, 44100, 16, Pattern(kMiB)));
  WriteBytes("over.wav", WavFile(2, 44100, 16, Pattern(kMiB + 1)));
  WriteBytes("small.wav", WavFile(2, 44100, 16, Pattern(4000)));
  Sound* fits = CreateSound("fits.wav", 0);
  Sound* over = CreateSound("over.wav", 0);
  Sound* small = CreateSound("small.wav", 1);  // group 1 always streams
  EXPECT_EQ(Ds(fits)->buffer()->desc().flags, 0xE2u);
  EXPECT_EQ(Ds(fits)->buffer()->desc().bytes, kMiB);
  EXPECT_FALSE(Ds(fits)->streams());
  EXPECT_EQ(BufferBytes(fits), Pattern(kMiB));
  EXPECT_EQ(Ds(fits)->written(), kMiB);
  for (Sound* stream : {over, small}) {
    EXPECT_EQ(Ds(stream)->buffer()->desc().flags, 0x100E0u);
    EXPECT_EQ(Ds(stream)->buffer()->desc().bytes, kMiB);
    EXPECT_TRUE(Ds(stream)->streams());
    // written() counts ring bytes filled, not file bytes: the 4000-byte stream reports a full ring
    // as well.
    EXPECT_EQ(Ds(stream)->written(), kMiB);
  }
  EXPECT_EQ(BufferBytes(over), Pattern(kMiB));
  EXPECT_EQ(small->group(), 1);
  EXPECT_TRUE(notices_.empty());
}

// A 1.5 MiB stream that does not loop, refilled at play positions set by hand: it refills at
// 0.5, 0.75, 0 and 0.25 MiB and stops at the last, a refill's worth before its end.
TEST_F(SoundTest, NonLoopingStreamRefillsAndStopsBeforeItsEnd) {
  const std::uint32_t size = kMiB * 3 / 2;
  WriteBytes("long.wav", WavFile(2, 44100, 16, Pattern(size)));
  Sound* sound = CreateSound("long.wav", 0);
  DsSound* ds = Ds(sound);
  sound->Play(false);
  EXPECT_EQ(sound->flags() & (kFlagPlaying | kFlagRefill | kFlagLoop), kFlagPlaying | kFlagRefill);
  // The buffer loops although the sound does not, because the ring has to wrap; the end of the
  // sound is found by the refill.
  EXPECT_EQ(ds->buffer()->GetStatus(), audio::kStatusPlaying | audio::kStatusLooping);

  RefillStreams();  // the cursor has not moved: nothing to do
  EXPECT_EQ(ds->written(), kMiB);

  // Half the ring counts as played, so the refill overwrites that half with file data from 1 to
  // 1.5 MiB. The other half still waits to be played and must stay as it was.
  ASSERT_TRUE(ds->buffer()->SetCurrentPosition(kMiB / 2));
  RefillStreams();
  EXPECT_EQ(ds->written(), kMiB * 3 / 2);
  std::string ring = BufferBytes(sound);
  EXPECT_EQ(ring.substr(0, kMiB / 2), Pattern(kMiB / 2, kMiB));
  EXPECT_EQ(ring.substr(kMiB / 2), Pattern(kMiB / 2, kMiB / 2));

  // A further 0.25 MiB played. The file's data is used up, so the ring from 0.5 to 0.75 MiB gets
  // silence.
  ASSERT_TRUE(ds->buffer()->SetCurrentPosition(kMiB * 3 / 4));
  RefillStreams();
  EXPECT_EQ(BufferBytes(sound).substr(kMiB / 2, kMiB / 4), std::string(kMiB / 4, '\0'));
  // A cursor lower than the last one means the ring wrapped: from 0.75 MiB to 0 is another 0.25
  // MiB played, 1 MiB in all.
  ASSERT_TRUE(ds->buffer()->SetCurrentPosition(0));
  RefillStreams();
  EXPECT_EQ(ds->written(), kMiB * 2);
  EXPECT_TRUE(sound->flags() & kFlagRefill);

  ASSERT_TRUE(ds->buffer()->SetCurrentPosition(kMiB / 4));
  RefillStreams();  // 1.25 MiB played + 0.25 MiB written reach the 1.5 MiB: rewound
  EXPECT_EQ(sound->flags() & (kFlagPlaying | kFlagRefill), 0u);
  EXPECT_EQ(ds->buffer()->GetStatus(), 0u);
  EXPECT_EQ(ds->buffer()->GetCurrentPosition(), 0u);
  // Stopping at the end also rewinds and fills the ring from the start, so the sound is ready to
  // be played again.
  EXPECT_EQ(ds->written(), kMiB);
  EXPECT_EQ(BufferBytes(sound), Pattern(kMiB));
  EXPECT_FALSE(sound->IsPlaying());
}

TEST_F(SoundTest, LoopingStreamWrapsRoundItsData) {
  const std::uint32_t size = kMiB * 3 / 2;
  WriteBytes("long.wav", WavFile(2, 44100, 16, Pattern(size)));
  Sound* sound = CreateSound("long.wav", 0);
  DsSound* ds = Ds(sound);
  sound->Play(true);
  // The steps are 0.5 MiB and then four times 0.25 MiB, 1.5 MiB played in all. With the first full
  // ring that makes 2.5 MiB written.
  for (std::uint32_t cursor : {kMiB / 2, kMiB * 3 / 4, 0u, kMiB / 4, kMiB / 2}) {
    ASSERT_TRUE(ds->buffer()->SetCurrentPosition(cursor));
    RefillStreams();
  }
  // 2.5 MiB written: the ring holds the data from 1.5 MiB on, wrapped at 1.5 MiB.
  EXPECT_EQ(ds->written(), kMiB * 5 / 2);
  std::string ring = BufferBytes(sound);
  for (std::uint32_t at = 0; at < kMiB; at += 4096) {
    // The last write ended in the middle of the ring: its first half holds stream bytes 2 to 2.5
    // MiB, its second the older 1.5 to 2 MiB. Modulo the file size, ring offset 0 holds file
    // offset 0.5 MiB and the middle holds offset 0.
    std::uint64_t stream_pos = (at < kMiB / 2 ? 2 * kMiB + at : kMiB + at) % size;
    ASSERT_EQ(ring.substr(at, 16), Pattern(16, stream_pos)) << at;
  }
  EXPECT_TRUE(sound->flags() & kFlagRefill);
  sound->Stop();
  EXPECT_EQ(sound->flags() & (kFlagPlaying | kFlagRefill), 0u);
  EXPECT_EQ(ds->buffer()->GetCurrentPosition(), kMiB / 2);  // Stop keeps the position
}

TEST_F(SoundTest, NonLoopingOggStreamPlaysSilenceAfterItsData) {
  WriteOgg("music.ogg", 300000, 2, 44100);  // 1.14 MiB of PCM
  Sound* sound = CreateSound("music.ogg", 0);
  DsSound* ds = Ds(sound);
  ASSERT_TRUE(ds->streams());
  sound->Play(false);
  ASSERT_TRUE(ds->buffer()->SetCurrentPosition(kMiB / 2));
  RefillStreams();
  // 1200000 bytes less the 1048576 already in the ring leave 151424. The refill of 524288 bytes is
  // that much sound, then 372864 bytes of silence.
  const std::uint32_t rest = 300000 * 4 - kMiB;
  std::string ring = BufferBytes(sound);
  EXPECT_NE(ring.substr(0, rest), std::string(rest, '\0'));
  EXPECT_EQ(ring.substr(rest, kMiB / 2 - rest), std::string(kMiB / 2 - rest, '\0'));
  // 0.5 MiB played and 0.5 MiB written do not reach 1.14 MiB yet, so the sound goes on.
  EXPECT_TRUE(sound->flags() & kFlagPlaying);
}

TEST_F(SoundTest, SameNameGivesAnIndependentDuplicate) {
  WriteBytes("click.wav", WavFile(2, 44100, 16, Pattern(4000)));
  Sound* first = CreateSound("click.wav", 0);
  first->SetVolume(0.5f);
  // The name matches regardless of case, so this copies the first sound, keeping its spelling of
  // the name and its volume.
  Sound* second = CreateSound("CLICK.WAV", 0);
  ASSERT_NE(first, second);
  // With two entries of the same name the lookup still gives the first one.
  EXPECT_EQ(FindSound("Click.Wav"), first);
  EXPECT_EQ(second->name(), "click.wav");
  EXPECT_EQ(second->volume(), 0.5f);
  EXPECT_EQ(Ds(second)->buffer()->GetVolume(), -512);
  std::vector<Sound*> entries = RegisteredSounds();
  EXPECT_NE(std::find(entries.begin(), entries.end(), second), entries.end());
  second->Play(false);
  EXPECT_TRUE(second->IsPlaying());
  EXPECT_FALSE(first->IsPlaying());
  EXPECT_EQ(BufferBytes(second), Pattern(4000));  // the data is shared

  WriteBytes("long.wav", WavFile(2, 44100, 16, Pattern(kMiB + 8)));
  Sound* stream = CreateSound("long.wav", 0);
  stream->Play(true);
  // A stream's copy gets a ring of its own, since a ring holds only the data around one play
  // cursor. It takes over the loop flag but not the playing state.
  Sound* copy = CreateSound("long.wav", 0);
  ASSERT_TRUE(Ds(copy)->streams());
  EXPECT_NE(Ds(copy)->buffer(), Ds(stream)->buffer());
  EXPECT_TRUE(copy->flags() & kFlagLoop);
  EXPECT_FALSE(copy->IsPlaying());
}

TEST_F(SoundTest, RegistryReusesFreedEntriesAndGrowsByHalf) {
  const std::size_t capacity = RegistryCapacity();
  EXPECT_GE(capacity, 100u);
  std::vector<Sound*> sounds;
  // Runs one past the capacity to force growth, for example from 100 to 150. The numbered names
  // keep the sounds from becoming duplicates of each other.
  for (std::size_t i = 0; i <= capacity; ++i) {
    sounds.push_back(CreateSound("s" + std::to_string(i) + ".none", 0));
  }
  EXPECT_EQ(RegistryCapacity(), capacity + capacity / 2);
  // Each failed load gives a notice, yet the sound is still created and registered.
  EXPECT_EQ(notices_.size(), capacity + 1);  // no decoder for ".none"
  std::vector<Sound*> entries = RegisteredSounds();
  // Looked up before the sound is destroyed, as the pointer must not be used afterwards. Removal
  // empties the entry without moving the others, so the index stays valid.
  std::size_t index = std::find(entries.begin(), entries.end(), sounds[5]) - entries.begin();
  DestroySound(sounds[5]);
  EXPECT_EQ(RegisteredSounds()[index], nullptr);
  EXPECT_EQ(RegisteredSounds().size(), entries.size());  // the count stays
  Sound* next = CreateSound("next.none", 0);
  EXPECT_EQ(RegisteredSounds()[index], next);

  // This one lives on the stack, so DestroySound must not delete it.
  Sound outsider;  // never registered: left alone
  DestroySound(&outsider);
  DestroySound(nullptr);
  EXPECT_EQ(CreateSound("", 0), nullptr);
}

TEST_F(SoundTest, BadFileShowsTheBoxAndLeavesASilentSound) {
  WriteBytes("bad.ogg", Pattern(3000));
  Sound* bad = CreateSound("bad.ogg", 0);
  ASSERT_NE(bad, nullptr);
  EXPECT_EQ(notices_, std::vector<std::string>{"sound file is bad: bad.ogg"});
  EXPECT_EQ(FindSound("bad.ogg"), bad);
  // Without a buffer, each call below has to do nothing instead of reaching for one.
  EXPECT_EQ(Ds(bad)->buffer(), nullptr);
  bad->Play(true);
  EXPECT_FALSE(bad->IsPlaying());
  EXPECT_EQ(bad->flags() & kFlagPlaying, 0u);
  bad->Rewind();
  bad->Refill();
  EXPECT_EQ(bad->GetFrequency(), 0.0f);
  CreateSound("song.mid", 0);
  EXPECT_EQ(notices_.back(), "sound file is bad: song.mid");
}

TEST_F(SoundTest, VolumeFollowsTheGroupWithoutDividingByZero) {
  WriteBytes("a.wav", WavFile(2, 44100, 16, Pattern(400)));
  WriteBytes("b.wav", WavFile(2, 44100, 16, Pattern(400)));
  Sound* music = CreateSound("a.wav", 0);
  Sound* other = CreateSound("b.wav", 2);  // group 2 was never given a volume
  EXPECT_EQ(Ds(music)->buffer()->GetVolume(), 0);
  // The group's volume is still 0, which puts the buffer at its lowest level, whatever the sound's
  // own volume.
  EXPECT_EQ(Ds(other)->buffer()->GetVolume(), -10000);
  music->SetVolume(0.5f);
  EXPECT_EQ(Ds(music)->buffer()->GetVolume(), -512);
  // The volume comes back in steps of 1/255: 0.5 is 127.5 steps and reads as 128, about 0.502.
  EXPECT_FLOAT_EQ(music->GetVolume(), 128.0f / 255.0f);
  // Taking the group's share out of the buffer volume would mean dividing by the group's 0 here.
  EXPECT_EQ(other->GetVolume(), 1.0f);  // the stored volume, not NaN
  SetGroupVolume(0.5f, 0);
  // The expected value starts from the 128/255 read back above, not from the 0.5 once set.
  EXPECT_EQ(Ds(music)->buffer()->GetVolume(), VolumeToBuffer(128.0f / 255.0f, 0.5f));
  SetGroupVolume(1.0f, 2);
  // The sound kept its own volume of 1 while the group was silent, so raising the group brings it
  // to full level.
  EXPECT_EQ(Ds(other)->buffer()->GetVolume(), 0);
  SetGroupVolume(1.0f, 7);  // no such group: ignored
  EXPECT_EQ(GroupVolume(7), 0.0f);
}

TEST_F(SoundTest, FrequencyAndPanReachTheBuffer) {
  WriteBytes("a.wav", WavFile(2, 44100, 16, Pattern(400)));
  Sound* sound = CreateSound("a.wav", 0);
  // Ratios of the file's 44100 Hz, held between 100 and 100000: 0.001 would be 44 Hz and 3.0 would
  // be 132300 Hz, so both end at a limit.
  const std::pair<float, std::uint32_t> rates[] = {{0.001f, 100}, {3.0f, 100000}, {0.5f, 22050}};
  for (auto [ratio, hz] : rates) {
    sound->SetFrequency(ratio);
    EXPECT_EQ(Ds(sound)->buffer()->GetFrequency(), hz);
  }
  EXPECT_FLOAT_EQ(sound->GetFrequency(), 0.5f);
  sound->SetPan(1.0f);
  EXPECT_EQ(Ds(sound)->buffer()->GetPan(), 10000);
  sound->SetPan(-0.5f);
  EXPECT_EQ(Ds(sound)->buffer()->GetPan(), -512);
  EXPECT_EQ(sound->GetPan(), -0.5f);
}

TEST_F(SoundTest, SoundEffectPlaysStopsAndReleases) {
  SoundEffect missing;
  EXPECT_FALSE(missing.Load("nothing.wav", true));
  EXPECT_EQ(missing.sound(), nullptr);
  // A handle without a sound must accept Play and Stop.
  missing.Play();
  missing.Stop();

  WriteBytes("Media/beep.wav", WavFile(1, 44100, 16, Pattern(800)));
  SoundEffect effect;
  ASSERT_TRUE(effect.Load("media\\BEEP.wav", false));  // Windows form, case ignored
  ASSERT_NE(effect.sound(), nullptr);
  effect.Play();
  EXPECT_TRUE(effect.sound()->IsPlaying());
  ASSERT_TRUE(SoundDevice()->Render(100));
  // 100 mono frames of 2 bytes each.
  EXPECT_EQ(Ds(effect.sound())->buffer()->GetCurrentPosition(), 200u);
  effect.Stop();
  EXPECT_FALSE(effect.sound()->IsPlaying());
  // Stopping through the handle goes back to the start, unlike Sound::Stop, which keeps the
  // position.
  EXPECT_EQ(Ds(effect.sound())->buffer()->GetCurrentPosition(), 0u);
  effect.Play();
  // The sound has 400 frames, so 500 run past its end.
  ASSERT_TRUE(SoundDevice()->Render(500));  // a one-shot sound ends by itself
  EXPECT_FALSE(effect.sound()->IsPlaying());
  // Kept only to compare addresses; it must not be dereferenced after Release.
  Sound* sound = effect.sound();
  effect.Release();
  EXPECT_EQ(effect.sound(), nullptr);
  std::vector<Sound*> entries = RegisteredSounds();
  EXPECT_EQ(std::find(entries.begin(), entries.end(), sound), entries.end());
}

TEST(SoundSystem, NoDeviceMeansSilence) {
  platform::testing::TempDir dir;
  platform::testing::ScopedCurrentDir cwd(dir.path());
  WriteBytes("a.wav", WavFile(2, 44100, 16, Pattern(400)));
  int notices = 0;
  SetBadFileNotice([&](void*, const std::string&, const std::string&) { ++notices; });
  SoundOptions options;
  options.device.sink = "no-such-output";
  InitSound(nullptr, options);
  EXPECT_EQ(SoundDevice(), nullptr);
  SoundEffect effect;
  // Loading succeeds without a device, only no buffer is made. The file itself is good, so no
  // notice may appear.
  ASSERT_TRUE(effect.Load("a.wav", true));
  EXPECT_EQ(dynamic_cast<DsSound*>(effect.sound())->buffer(), nullptr);
  effect.Play();
  EXPECT_FALSE(effect.sound()->IsPlaying());
  EXPECT_EQ(notices, 0);
  effect.Release();
  // The notice refers to the local counter, so it has to be dropped before the test returns.
  SetBadFileNotice(nullptr);
}

TEST(SoundSystem, RefillThreadKeepsAStreamGoingAndIsJoined) {
  platform::testing::TempDir dir;
  platform::testing::ScopedCurrentDir cwd(dir.path());
  // Twice the ring size, so the sound streams and there is more data to refill with.
  WriteBytes("long.wav", WavFile(2, 44100, 16, Pattern(kMiB * 2)));
  SoundOptions options;
  options.device.sink = "null";  // mixes in real time on its own thread
  InitSound(nullptr, options);
  SetGroupVolume(1.0f, 0);
  SoundEffect music;
  ASSERT_TRUE(music.Load("long.wav", true));
  music.Play();
  // Bounded poll: the thread refills what the mixer played (a minute, for a busy machine).
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // written() stays at one full ring until the first refill raises it.
  while (dynamic_cast<DsSound*>(music.sound())->written() == kMiB &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_GT(dynamic_cast<DsSound*>(music.sound())->written(), kMiB);
  music.Release();
  ShutdownSound();
  // Group volumes outlast the shutdown, so the group is set back for the tests that follow.
  SetGroupVolume(0.0f, 0);
}

TEST(SoundSystemDeathTest, ExitWithTheRefillThreadRunningIsClean) {
  // This style starts the test program anew for the child instead of only forking, which would be
  // risky with threads around.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  platform::testing::TempDir dir;
  // Written by full path, since the current directory is changed only inside the child.
  WriteBytes(dir / "long.wav", WavFile(2, 44100, 16, Pattern(kMiB * 2)));
  // std::exit skips the destructors of locals but runs those of statics, so `music` is torn down
  // during exit with the refill thread started and no ShutdownSound called. A crash or a code
  // other than 0 fails the test.
  EXPECT_EXIT(
      {
        platform::testing::ScopedCurrentDir cwd(dir.path());
        SoundOptions options;
        options.device.sink = "null";
        InitSound(nullptr, options);
        SetGroupVolume(1.0f, 0);
        static SoundEffect music;  // a handle still alive at exit, as the installer's are
        music.Load("long.wav", true);
        music.Play();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace installer::sound
