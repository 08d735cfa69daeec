// The silent sink: frames are taken at the pace of the wall clock and dropped.
#include "platform/audio/sink.h"

namespace platform::audio {
namespace {

class NullSink : public Device::Sink {
 public:
  Status Write(const std::int16_t*, std::size_t) override { return Ok(); }
};

}  // namespace

Result<std::unique_ptr<Device::Sink>> OpenNullSink() {
  return std::unique_ptr<Device::Sink>(std::make_unique<NullSink>());
}

}  // namespace platform::audio
