/*
 * Opens a sound output, creates the buffers that play on it, and moves mixed frames from the mixer
 * to the sink. An automatic device does this on its own thread, paced by a steady clock; a manual
 * one does it only inside Render. Both work in chunks through a reused block of samples. The
 * buffers made here hold a share of the mixer, so they can outlive the device.
 */
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/audio/mixer.h"
#include "platform/audio/sink.h"

namespace platform::audio {
namespace {

constexpr auto kMixerPass = std::chrono::milliseconds(10);
constexpr std::size_t kChunkFrames = 1024;

Result<std::unique_ptr<Device::Sink>> OpenSink(const std::string& spec) {
  if (spec == "sdl2") return OpenSdl2Sink();
  if (spec == "null") return OpenNullSink();
  if (spec.starts_with("wav:")) return OpenWavSink(spec.substr(4));
  return Error{"unknown sound output \"" + spec + "\" (CASTELLAN_AUDIO: sdl2, null or wav:FILE)"};
}

Status CheckFormat(const WaveFormat& f) {
  if (f.format_tag != 1) return Error{"sound buffers take PCM data only"};
  if (f.channels < 1 || f.channels > 2) return Error{"sound buffers take 1 or 2 channels"};
  if (f.bits_per_sample != 8 && f.bits_per_sample != 16) {
    return Error{"sound buffers take 8- or 16-bit samples"};
  }
  // For example, 2 channels of 16 bits need a block align of 4.
  if (f.block_align != f.channels * f.bits_per_sample / 8) {
    return Error{"block align does not match channels and sample size"};
  }
  if (f.samples_per_sec < kFrequencyMin || f.samples_per_sec > kFrequencyMax) {
    return Error{"sample rate outside 100..100000 Hz"};
  }
  return Ok();
}

}  // namespace

std::size_t Device::Sink::FramesWanted(std::uint64_t written, std::chrono::nanoseconds elapsed) {
  // Nanoseconds are cut to microseconds first so the product takes far longer to overflow. At
  // 44100 Hz, 10 ms is 10000 microseconds, which gives 441 frames due.
  auto due = static_cast<std::uint64_t>(elapsed.count()) / 1000 * internal::kOutputRate / 1000000;
  // Also keeps the unsigned subtraction below from wrapping when the output is ahead of the clock.
  if (due <= written) return 0;
  // After a long stall, catch up by at most a second rather than in one huge burst.
  return static_cast<std::size_t>(std::min<std::uint64_t>(due - written, internal::kOutputRate));
}

struct Device::Thread {
  std::thread thread;
  std::mutex mutex;
  std::condition_variable wake;
  // Guarded by mutex; set once, by the device's destructor.
  bool stop = false;
};

std::string ChosenSink(const DeviceOptions& options) {
  if (!options.sink.empty()) return options.sink;
  const char* env = std::getenv("CASTELLAN_AUDIO");
  // A variable that is set but empty counts as unset.
  return env && *env ? env : "sdl2";
}

Result<std::unique_ptr<Device>> Device::Open(const DeviceOptions& options) {
  auto sink = OpenSink(ChosenSink(options));
  if (!sink) return Error{sink.error()};
  std::unique_ptr<Device> device(new Device(std::move(*sink), options.manual));
  return device;
}

Device::Device(std::unique_ptr<Sink> sink, bool manual)
    : mixer_(std::make_shared<internal::Mixer>()), sink_(std::move(sink)) {
  if (!manual) {
    // Must exist before the thread starts, because RunMixerThread uses its mutex at once. The
    // mixer and sink are already in place from the initializer list.
    thread_ = std::make_unique<Thread>();
    thread_->thread = std::thread([this] { RunMixerThread(); });
  }
}

Device::~Device() {
  if (thread_) {
    {
      std::lock_guard lock(thread_->mutex);
      // Set under the mutex so the change cannot fall between the thread's check of stop and its
      // sleep, where the wake-up would be missed.
      thread_->stop = true;
    }
    thread_->wake.notify_all();
    // Joining here ends all use of the sink and mixer by the thread before the members are
    // destroyed.
    thread_->thread.join();
  }
}

void Device::RunMixerThread() {
  const auto start = std::chrono::steady_clock::now();
  std::uint64_t written = 0;
  std::vector<std::int16_t> frames(kChunkFrames * internal::kOutputChannels);
  std::unique_lock lock(thread_->mutex);
  while (!thread_->stop) {
    // Mixing and writing run unlocked, so the destructor can set stop without waiting for them.
    // The lock is taken again before stop is read.
    lock.unlock();
    std::size_t wanted = sink_->FramesWanted(written, std::chrono::steady_clock::now() - start);
    while (wanted > 0) {
      std::size_t n = std::min(wanted, kChunkFrames);
      mixer_->Render(frames.data(), n);
      // A failing sink (disk full) drops sound but keeps the cursors moving, like a card would.
      (void)sink_->Write(frames.data(), n);
      written += n;
      wanted -= n;
    }
    lock.lock();
    // Sleeps for one pass, or less when the destructor asks to stop.
    thread_->wake.wait_for(lock, kMixerPass, [this] { return thread_->stop; });
  }
}

Status Device::SetCooperativeLevel(void*, int level) {
  cooperative_level_ = level;
  return Ok();
}

Status Device::SetPrimaryFormat(const WaveFormat& format) {
  if (format.format_tag != 1 || format.channels != internal::kOutputChannels ||
      format.samples_per_sec != internal::kOutputRate || format.bits_per_sample != 16 ||
      format.block_align != 4) {
    return Error{"the sound output offers PCM, 2 channels, 44100 Hz, 16 bits only"};
  }
  return Ok();
}

Result<std::unique_ptr<Buffer>> Device::CreateBuffer(const BufferDesc& desc) {
  if (Status status = CheckFormat(desc.format); !status) return Error{status.error()};
  if (desc.bytes < kMinBufferBytes || desc.bytes > kMaxBufferBytes) {
    return Error{"sound buffer size outside 4..0x0FFFFFFF bytes"};
  }
  auto voice = std::make_shared<internal::Voice>();
  voice->data = std::make_shared<std::vector<std::uint8_t>>(desc.bytes);
  voice->format = desc.format;
  // Starts at the data's own rate, until SetFrequency changes it.
  voice->frequency = desc.format.samples_per_sec;
  mixer_->Add(voice);
  return std::unique_ptr<Buffer>(new Buffer(mixer_, std::move(voice), desc));
}

Result<std::unique_ptr<Buffer>> Device::DuplicateBuffer(const Buffer& original) {
  auto voice = std::make_shared<internal::Voice>();
  {
    std::lock_guard lock(original.mixer_->mutex);
    const internal::Voice& source = *original.voice_;
    // Copies the pointer, not the samples: data unlocked into either buffer is heard from both.
    voice->data = source.data;
    voice->format = source.format;
    voice->volume = source.volume;
    voice->pan = source.pan;
    voice->frequency = source.frequency;
  }
  mixer_->Add(voice);
  return std::unique_ptr<Buffer>(new Buffer(mixer_, std::move(voice), original.desc_));
}

Status Device::Render(std::size_t frames) {
  if (thread_) return Error{"Render() is for manual sound devices only"};
  std::vector<std::int16_t> out(kChunkFrames * internal::kOutputChannels);
  while (frames > 0) {
    // For example, 2500 frames go out as 1024, 1024 and 452.
    std::size_t n = std::min(frames, kChunkFrames);
    mixer_->Render(out.data(), n);
    // Unlike the mixer thread, a failed write ends the call. The failed chunk was already mixed,
    // so its frames are not rendered again by a later call.
    if (Status status = sink_->Write(out.data(), n); !status) return status;
    frames -= n;
  }
  return Ok();
}

}  // namespace platform::audio
