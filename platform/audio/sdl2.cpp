// The sound-card sink: SDL2's audio queue, kept about 90 ms ahead of the card.
#include <SDL.h>

#include "platform/audio/mixer.h"
#include "platform/audio/sink.h"

namespace platform::audio {
namespace {

constexpr std::uint32_t kQueuedFramesTarget = 4096;  // ~93 ms: smooth, yet volume acts quickly
constexpr std::uint32_t kFrameBytes = 4;

class Sdl2Sink : public Device::Sink {
 public:
  explicit Sdl2Sink(SDL_AudioDeviceID device) : device_(device) {}
  // The device is closed before the subsystem reference it depends on is given back.
  ~Sdl2Sink() override {
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  // Paced by the queue, not the clock, so both arguments are ignored. With 1000 frames queued it
  // asks for 3096.
  std::size_t FramesWanted(std::uint64_t, std::chrono::nanoseconds) override {
    std::uint32_t queued = SDL_GetQueuedAudioSize(device_) / kFrameBytes;
    return queued < kQueuedFramesTarget ? kQueuedFramesTarget - queued : 0;
  }

  Status Write(const std::int16_t* frames, std::size_t count) override {
    if (SDL_QueueAudio(device_, frames, static_cast<Uint32>(count * kFrameBytes)) != 0) {
      return Error{std::string("SDL audio queue: ") + SDL_GetError()};
    }
    return Ok();
  }

 private:
  SDL_AudioDeviceID device_;
};

}  // namespace

Result<std::unique_ptr<Device::Sink>> OpenSdl2Sink() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    return Error{std::string("no sound output (SDL audio): ") + SDL_GetError()};
  }
  SDL_AudioSpec wanted{};
  wanted.freq = internal::kOutputRate;
  wanted.format = AUDIO_S16LSB;
  wanted.channels = internal::kOutputChannels;
  wanted.samples = 1024;
  // No callback is given, which selects SDL's queue mode; allowing no changes makes SDL convert if
  // the card's format differs.
  SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
  if (device == 0) {
    // The text is copied first because shutting the subsystem down may replace SDL's error.
    std::string why = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return Error{"no sound output (SDL audio device): " + why};
  }
  // SDL opens devices paused, so without this call the queue would never drain.
  SDL_PauseAudioDevice(device, 0);
  return std::unique_ptr<Device::Sink>(std::make_unique<Sdl2Sink>(device));
}

}  // namespace platform::audio
