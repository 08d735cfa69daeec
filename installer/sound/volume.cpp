#include "installer/sound/volume.h"

#include <cmath>

namespace installer::sound {
namespace {

// Round to nearest, ties to even (the default rounding mode). Values no sound setting can
// reach (NaN from a negative volume, huge ratios) give 0 or the limit instead of undefined
// conversions.
std::int64_t Rnd(double x) {
  if (std::isnan(x)) return 0;
  if (x > 1e9) return 1000000000;
  if (x < -1e9) return -1000000000;
  return static_cast<std::int64_t>(std::nearbyint(x));
}

std::int64_t Attenuation(std::int64_t i) {
  auto inner = static_cast<float>(10000.0 * std::log10(1.0 + 9.0 / 8.0 * std::log2(1.0 + i)));
  return Rnd(inner);
}

}  // namespace

std::int32_t VolumeToBuffer(float volume, float group_volume) {
  std::int64_t i = Rnd(static_cast<float>(255.0 * volume * group_volume));
  return static_cast<std::int32_t>(Attenuation(i) - 10000);
}

std::int32_t PanToBuffer(float pan) {
  int sign = pan > 0 ? 1 : pan < 0 ? -1 : 0;
  std::int64_t i = Rnd(static_cast<float>(255.0 * (1.0 - std::fabs(pan))));
  return static_cast<std::int32_t>(sign * (10000 - Attenuation(i)));
}

float BufferToVolume(std::int32_t buffer_volume, float group_volume) {
  double t = std::pow(10.0, (buffer_volume + 10000) / 10000.0) - 1.0;
  std::int64_t k = Rnd(std::exp2(8.0 * t / 9.0) - 1.0);
  return static_cast<float>(k) / 255.0f / group_volume;
}

std::uint32_t FrequencyToBuffer(float ratio) {
  double hz = std::nearbyint(static_cast<double>(ratio) * 44100.0);
  if (!(hz >= 100.0)) return 100;  // NaN too
  if (hz > 100000.0) return 100000;
  return static_cast<std::uint32_t>(hz);
}

}  // namespace installer::sound
