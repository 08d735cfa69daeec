// Memory for the RGB565 screen.
#pragma once

#include <cstddef>
#include <cstdint>

namespace engine_host::internal {

// Fresh zeroed pages from the system, aligned to and asked for as huge pages: the first frame
// draws over the whole screen, and a 1024x768 screen on small pages is 384 page faults, a
// good part of the engine's start. Where the system gives no huge pages the screen is the
// same memory on small pages.
class ScreenPages {
 public:
  ScreenPages() = default;
  // Throws std::bad_alloc when the system has no memory for `pixels` pixels.
  explicit ScreenPages(size_t pixels);
  ScreenPages(ScreenPages&& other) noexcept;
  ScreenPages& operator=(ScreenPages&& other) noexcept;
  ~ScreenPages();

  std::uint16_t* get() const { return pixels_; }
  size_t size() const { return size_; }

 private:
  void Unmap();

  std::uint16_t* pixels_ = nullptr;
  size_t size_ = 0;
  size_t mapped_ = 0;
};

}  // namespace engine_host::internal
