#include "outside/engine_host/screen_pages.h"

#include <sanitizer/asan_interface.h>
#include <sys/mman.h>

#include <new>
#include <utility>

namespace engine_host::internal {
namespace {

constexpr size_t kHugePage = size_t{2} << 20;

size_t RoundUp(size_t bytes, size_t unit) {
  return (bytes + unit - 1) / unit * unit;
}

}  // namespace

ScreenPages::ScreenPages(size_t pixels) {
  if (pixels > SIZE_MAX / sizeof(std::uint16_t) - 2 * kHugePage) throw std::bad_alloc();
  const size_t bytes = RoundUp(pixels * sizeof(std::uint16_t), kHugePage);
  // One huge page more than needed, so that an aligned run of `bytes` lies inside; the ends
  // around it go back at once.
  void* mapping =
      mmap(nullptr, bytes + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) throw std::bad_alloc();
  auto* start = static_cast<char*>(mapping);
  auto* aligned =
      reinterpret_cast<char*>(RoundUp(reinterpret_cast<std::uintptr_t>(start), kHugePage));
  if (aligned > start) munmap(start, static_cast<size_t>(aligned - start));
  const size_t tail = static_cast<size_t>(start + kHugePage - aligned);
  if (tail > 0) munmap(aligned + bytes, tail);
  // Only a request: without transparent huge pages the screen stays on small pages.
  (void)madvise(aligned, bytes, MADV_HUGEPAGE);
  pixels_ = reinterpret_cast<std::uint16_t*>(aligned);
  size_ = pixels;
  mapped_ = bytes;
  // The sanitizer keeps its eye on drawing past the screen's end, as it did on the heap.
  ASAN_POISON_MEMORY_REGION(pixels_ + size_, mapped_ - size_ * sizeof(std::uint16_t));
}

ScreenPages::ScreenPages(ScreenPages&& other) noexcept
    : pixels_(std::exchange(other.pixels_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0)) {}

ScreenPages& ScreenPages::operator=(ScreenPages&& other) noexcept {
  if (this != &other) {
    Unmap();
    pixels_ = std::exchange(other.pixels_, nullptr);
    size_ = std::exchange(other.size_, 0);
    mapped_ = std::exchange(other.mapped_, 0);
  }
  return *this;
}

ScreenPages::~ScreenPages() {
  Unmap();
}

void ScreenPages::Unmap() {
  if (!pixels_) return;
  // Memory mapped here later must not inherit the marks.
  ASAN_UNPOISON_MEMORY_REGION(pixels_, mapped_);
  munmap(pixels_, mapped_);
}

}  // namespace engine_host::internal
