/*
 * Holds the four volume, pan and frequency conversions to worked integers and to their limits.
 * Integer results are compared exactly, so a change in rounding shows up here, while volumes read
 * back are compared as floats.
 */
#include "installer/sound/volume.h"

#include <gtest/gtest.h>

#include <cmath>

namespace installer::sound {
namespace {

TEST(SoundVolume, VolumeMapsToHundredthsOfADecibel) {
  // For 0.01, 2.55 rounds to 3, log2(1 + 3) is 2, and 10000 x log10(3.25) is 5119, which gives
  // -4881.
  const std::pair<float, int> cases[] = {{1.0f, 0},      {0.75f, -208}, {0.5f, -512},
                                         {0.25f, -1093}, {0.1f, -1973}, {0.01f, -4881},
                                         {0.0f, -10000}};
  for (auto [volume, expected] : cases) EXPECT_EQ(VolumeToBuffer(volume, 1.0f), expected) << volume;
  EXPECT_EQ(VolumeToBuffer(1.0f, 0.5f), -512);  // the group scales it
  EXPECT_EQ(VolumeToBuffer(1.0f, 0.0f), -10000);
  EXPECT_EQ(VolumeToBuffer(-0.5f, 1.0f), -10000);  // nonsense gives silence, not a wild value
  EXPECT_EQ(VolumeToBuffer(std::nanf(""), 1.0f), -10000);
}

TEST(SoundVolume, PanMapsToHundredthsOfADecibel) {
  const std::pair<float, int> cases[] = {{-1.0f, -10000}, {-0.5f, -512}, {0.0f, 0},
                                         {0.25f, 208},    {0.5f, 512},   {1.0f, 10000}};
  for (auto [pan, expected] : cases) EXPECT_EQ(PanToBuffer(pan), expected) << pan;
}

// Level 128 comes back as 128/255, not 0.5, and dividing by a group volume of 0.5 may pass 1.
TEST(SoundVolume, BufferVolumeMapsBack) {
  EXPECT_FLOAT_EQ(BufferToVolume(-512, 1.0f), 128.0f / 255.0f);
  EXPECT_FLOAT_EQ(BufferToVolume(0, 1.0f), 1.0f);
  EXPECT_FLOAT_EQ(BufferToVolume(-10000, 1.0f), 0.0f);
  EXPECT_FLOAT_EQ(BufferToVolume(-512, 0.5f), 256.0f / 255.0f);
  for (float v : {0.1f, 0.25f, 0.5f, 0.75f}) {
    EXPECT_NEAR(BufferToVolume(VolumeToBuffer(v, 1.0f), 1.0f), v, 1.0 / 255) << v;
  }
}

TEST(SoundVolume, FrequencyIsLimited) {
  // The limits apply before the integer conversion, so 1e30 never overflows it.
  const std::pair<float, std::uint32_t> cases[] = {
      {0.001f, 100}, {3.0f, 100000}, {1.0f, 44100},        {0.5f, 22050},
      {0.0f, 100},   {-2.0f, 100},   {std::nanf(""), 100}, {1e30f, 100000}};
  for (auto [ratio, expected] : cases) EXPECT_EQ(FrequencyToBuffer(ratio), expected) << ratio;
}

}  // namespace
}  // namespace installer::sound
