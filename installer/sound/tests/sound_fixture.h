// A sound system on a manual WAVE-file output without the refill thread, in a fresh folder,
// with bad-file notices collected.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "installer/sound/ds_sound.h"
#include "installer/sound/sound.h"
#include "platform/testing.h"

namespace installer::sound::testing {

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetBadFileNotice([this](void*, const std::string& text, const std::string& caption) {
      notices_.push_back(caption + ": " + text);
    });
    SoundOptions options;
    options.device = {"wav:" + (dir_ / "out.wav").string(), true};
    options.refill_thread = false;
    InitSound(nullptr, options);
    ASSERT_NE(SoundDevice(), nullptr);
    SetGroupVolume(1.0f, 0);
  }

  void TearDown() override {
    ShutdownSound();
    for (int group = 0; group < kGroupCount; ++group) SetGroupVolume(0.0f, group);
    SetBadFileNotice(nullptr);
  }

  static DsSound* Ds(Sound* sound) { return dynamic_cast<DsSound*>(sound); }

  // The whole data of a sound's buffer.
  static std::string BufferBytes(Sound* sound) {
    platform::audio::Buffer* buffer = Ds(sound)->buffer();
    auto range = buffer->Lock(0, buffer->desc().bytes);
    std::string bytes(reinterpret_cast<const char*>(range->first.data()), range->first.size());
    EXPECT_TRUE(buffer->Unlock());
    return bytes;
  }

  // The interleaved stereo samples the output has written so far.
  std::vector<std::int16_t> Output() {
    std::string bytes = platform::testing::ReadBytes(dir_ / "out.wav");
    std::vector<std::int16_t> samples((bytes.size() - 44) / 2);
    std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
    return samples;
  }

  platform::testing::TempDir dir_;
  platform::testing::ScopedCurrentDir cwd_{dir_.path()};
  std::vector<std::string> notices_;
};

}  // namespace installer::sound::testing
