// Sound files the tests write for themselves: WAVE files byte by byte and Ogg Vorbis files
// through the encoder.
#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "installer/sound/tools/ogg_writer.h"
#include "platform/testing.h"

namespace installer::sound::testing {

// The lowest `bytes` bytes of the value, lowest first: Le(4000, 4) gives A0 0F 00 00. At most 4,
// as a wider shift is undefined.
inline std::string Le(std::uint32_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i));
  return out;
}

// The size field leaves out the pad byte: 7 bytes of data are stored as size 7 but take 16 bytes
// with header and pad.
inline std::string Chunk(const std::string& id, const std::string& data) {
  std::string out = id + Le(static_cast<std::uint32_t>(data.size()), 4) + data;
  if (data.size() % 2) out += '\0';
  return out;
}

inline std::string FormatChunk(int channels, int rate, int bits) {
  // Bytes per frame: stereo at 16 bits gives 4, hence 176400 bytes per second at 44100 Hz.
  int align = channels * bits / 8;
  return Chunk("fmt ", Le(1, 2) + Le(static_cast<std::uint32_t>(channels), 2) +
                           Le(static_cast<std::uint32_t>(rate), 4) +
                           Le(static_cast<std::uint32_t>(rate * align), 4) +
                           Le(static_cast<std::uint32_t>(align), 2) +
                           Le(static_cast<std::uint32_t>(bits), 2));
}

inline std::string Riff(const std::string& chunks) {
  // The size covers "WAVE" and the chunks, but not "RIFF" and the size field itself.
  return "RIFF" + Le(static_cast<std::uint32_t>(chunks.size() + 4), 4) + "WAVE" + chunks;
}

inline std::string WavFile(int channels, int rate, int bits, const std::string& data) {
  return Riff(FormatChunk(channels, rate, bits) + Chunk("data", data));
}

// Bytes that tell their own position: byte i is (i * 7 + i / 251) mod 256.
inline std::string Pattern(std::size_t size, std::size_t from = 0) {
  std::string out(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    std::size_t at = from + i;
    // The at / 251 term breaks the period of 256: byte 0 is 0, byte 256 is 1.
    out[i] = static_cast<char>((at * 7 + at / 251) & 0xFF);
  }
  return out;
}

// A two-tone stereo (or mono) signal of `frames` frames.
inline std::vector<std::int16_t> Tone(std::size_t frames, int channels, int rate) {
  std::vector<std::int16_t> samples;
  for (std::size_t i = 0; i < frames; ++i) {
    double t = static_cast<double>(i) / rate;
    for (int c = 0; c < channels; ++c) {
      // The channels differ in pitch, so swapped channels would give different samples.
      double hz = c == 0 ? 440.0 : 660.0;
      samples.push_back(static_cast<std::int16_t>(8000 * std::sin(2 * 3.14159265358979 * hz * t)));
    }
  }
  return samples;
}

inline void WriteOgg(const std::filesystem::path& path, std::size_t frames, int channels,
                     int rate) {
  platform::Status written =
      tools::WriteOggVorbis(path, channels, rate, Tone(frames, channels, rate));
  // Throwing fails the test here, before a decoder gets blamed for a missing file.
  if (!written) throw std::runtime_error(written.error());
}

}  // namespace installer::sound::testing
