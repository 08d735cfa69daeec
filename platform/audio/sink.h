// The contract between the device and its sinks (backends: null.cpp, wav.cpp, sdl2.cpp).
// A sink only takes mixed frames; the device's thread (or Render()) does the mixing.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/audio.h"

namespace platform::audio {

class Device::Sink {
 public:
  virtual ~Sink() = default;
  // Frames the sink takes now, given the frames handed over since the start and the real time
  // since the start. The default keeps pace with the wall clock.
  virtual std::size_t FramesWanted(std::uint64_t written, std::chrono::nanoseconds elapsed);
  // Takes `count` interleaved stereo frames.
  virtual Status Write(const std::int16_t* frames, std::size_t count) = 0;
};

Result<std::unique_ptr<Device::Sink>> OpenNullSink();
Result<std::unique_ptr<Device::Sink>> OpenWavSink(const std::string& path);
Result<std::unique_ptr<Device::Sink>> OpenSdl2Sink();

}  // namespace platform::audio
