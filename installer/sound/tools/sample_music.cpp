#include <algorithm>
#include <cmath>
#include <numbers>

#include "installer/sound/tools/ogg_writer.h"

namespace installer::sound::tools {
namespace {

constexpr double kChordSeconds = 2.0;
constexpr double kFadeSeconds = 0.03;  // at chord edges, so chord changes and the loop are soft

// C major, A minor, F major, G major (Hz), one octave below the arpeggio.
constexpr double kChords[4][3] = {
    {130.81, 164.81, 196.00},
    {110.00, 130.81, 164.81},
    {87.31, 110.00, 130.81},
    {98.00, 123.47, 146.83},
};

double Sine(double hz, double t) {
  return std::sin(2.0 * std::numbers::pi * hz * t);
}

}  // namespace

std::vector<std::int16_t> SampleMusic() {
  const int chord_frames = static_cast<int>(kChordSeconds * kSampleMusicRate);
  const int fade_frames = static_cast<int>(kFadeSeconds * kSampleMusicRate);
  const int note_frames = chord_frames / 8;  // eight arpeggio notes per chord
  std::vector<std::int16_t> samples;
  samples.reserve(4u * static_cast<std::size_t>(chord_frames) * 2);
  for (const auto& chord : kChords) {
    for (int i = 0; i < chord_frames; ++i) {
      const double t = static_cast<double>(i) / kSampleMusicRate;
      const int edge = std::min(i, chord_frames - 1 - i);
      const double fade = edge < fade_frames ? static_cast<double>(edge) / fade_frames : 1.0;
      double pad = 0.0;
      for (double hz : chord) pad += Sine(hz, t) + 0.3 * Sine(2.0 * hz, t);
      pad *= 0.07;
      // The arpeggio climbs the chord an octave up; each note decays and leans left or right.
      const int note = i / note_frames;
      const double note_t = static_cast<double>(i % note_frames) / kSampleMusicRate;
      const double hz = chord[note % 3] * (note < 4 ? 2.0 : 4.0);
      const double note_left = static_cast<double>(note_frames) / kSampleMusicRate - note_t;
      const double envelope = std::min({1.0, note_t / 0.005, note_left / 0.02});  // no clicks
      const double pluck = 0.16 * envelope * std::exp(-note_t * 5.0) * Sine(hz, note_t);
      const double lean = note % 2 ? 0.35 : -0.35;
      const double left = fade * (pad + pluck * (1.0 - lean));
      const double right = fade * (pad + pluck * (1.0 + lean));
      samples.push_back(static_cast<std::int16_t>(std::lround(left * 32767.0)));
      samples.push_back(static_cast<std::int16_t>(std::lround(right * 32767.0)));
    }
  }
  return samples;
}

}  // namespace installer::sound::tools
