// The WAVE-file sink: the mixed stream goes to a 44100 Hz stereo 16-bit PCM file. The header's
// sizes are brought up to date after every write, so the file is complete at any moment, even
// when the program ends without closing the device.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/audio/mixer.h"
#include "platform/audio/sink.h"

namespace platform::audio {
namespace {

constexpr std::uint32_t kHeaderBytes = 44;
constexpr std::uint32_t kFrameBytes = 4;

void PutLe(unsigned char* at, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

class WavSink : public Device::Sink {
 public:
  WavSink(std::FILE* file, std::string path) : file_(file), path_(std::move(path)) {}
  ~WavSink() override { std::fclose(file_); }

  Status WriteHeader() {
    unsigned char header[kHeaderBytes] = {'R', 'I', 'F', 'F', 0,   0,   0,  0, 'W', 'A',
                                          'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0,   0};
    PutLe(header + 4, 36 + data_bytes_, 4);
    PutLe(header + 20, 1, 2);  // PCM
    PutLe(header + 22, internal::kOutputChannels, 2);
    PutLe(header + 24, internal::kOutputRate, 4);
    PutLe(header + 28, internal::kOutputRate * kFrameBytes, 4);
    PutLe(header + 32, kFrameBytes, 2);
    PutLe(header + 34, 16, 2);
    std::memcpy(header + 36, "data", 4);
    PutLe(header + 40, data_bytes_, 4);
    if (std::fseek(file_, 0, SEEK_SET) != 0 ||
        std::fwrite(header, 1, kHeaderBytes, file_) != kHeaderBytes ||
        std::fseek(file_, 0, SEEK_END) != 0 || std::fflush(file_) != 0) {
      return Error{"cannot write the WAVE header of " + path_};
    }
    return Ok();
  }

  Status Write(const std::int16_t* frames, std::size_t count) override {
    // A WAVE file cannot describe more than 4 GiB of data: stop recording there.
    std::size_t room = (std::numeric_limits<std::uint32_t>::max() - 36 - data_bytes_) / kFrameBytes;
    if (count > room) count = room;
    unsigned char bytes[4096];
    for (std::size_t done = 0; done < count;) {
      std::size_t n = std::min<std::size_t>(count - done, sizeof bytes / kFrameBytes);
      for (std::size_t i = 0; i < n * 2; ++i) {
        PutLe(bytes + 2 * i, static_cast<std::uint16_t>(frames[2 * done + i]), 2);
      }
      if (std::fwrite(bytes, kFrameBytes, n, file_) != n) {
        return Error{"cannot write sound to " + path_};
      }
      done += n;
      data_bytes_ += static_cast<std::uint32_t>(n * kFrameBytes);
    }
    return WriteHeader();
  }

 private:
  std::FILE* file_;
  std::string path_;
  std::uint32_t data_bytes_ = 0;
};

}  // namespace

Result<std::unique_ptr<Device::Sink>> OpenWavSink(const std::string& path) {
  if (path.empty()) return Error{"CASTELLAN_AUDIO=wav: needs a file name (wav:FILE)"};
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return Error{"cannot create the sound file " + path};
  auto sink = std::make_unique<WavSink>(file, path);
  if (Status status = sink->WriteHeader(); !status) return Error{status.error()};
  return std::unique_ptr<Device::Sink>(std::move(sink));
}

}  // namespace platform::audio
