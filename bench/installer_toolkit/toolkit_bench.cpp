// The installer's frame costs: a full-panel blit of each kind (24-bit at alpha 1, which copies
// rows, 24-bit at a fractional alpha, as the slide cross-fade draws, and 32-bit with its own
// alpha) and the present of a 550 x 440 back buffer onto a 1024 x 768 frame. Rates are pixels
// per second.
#include <benchmark/benchmark.h>

#include "installer/toolkit/back_buffer_screen.h"
#include "installer/toolkit/tga_image.h"

namespace {

using installer::toolkit::kFormatBgr;
using installer::toolkit::kFormatBgra;
using installer::toolkit::TgaImage;
using installer::toolkit::UiRect;

constexpr int kWidth = 550;
constexpr int kHeight = 440;

TgaImage Picture(std::uint32_t format, bool padded) {
  TgaImage image;
  image.Create(kWidth, kHeight, format, padded);
  for (std::size_t i = 0; i < image.stride() * kHeight; ++i) {
    image.pixels()[i] = static_cast<std::uint8_t>(i * 13 + 5);
  }
  return image;
}

void Blit(benchmark::State& state, std::uint32_t format, float alpha) {
  TgaImage back = Picture(kFormatBgr, true);
  TgaImage source = Picture(format, false);
  for (auto _ : state) {
    back.Blit(source, 0, 0, alpha, UiRect{0, 0, kWidth, kHeight});
    benchmark::DoNotOptimize(back.pixels());
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_BlitBgrOpaque(benchmark::State& state) {
  Blit(state, kFormatBgr, 1.0f);
}
void BM_BlitBgrHalf(benchmark::State& state) {
  Blit(state, kFormatBgr, 0.5f);
}
void BM_BlitBgra(benchmark::State& state) {
  Blit(state, kFormatBgra, 1.0f);
}

void BM_Present(benchmark::State& state) {
  installer::toolkit::BackBufferScreen screen;
  screen.Init(installer::toolkit::UiWindow{nullptr, 1024, 768});
  screen.SetViewport(UiRect{237, 164, kWidth, kHeight});
  for (auto _ : state) {
    screen.Present();
    benchmark::DoNotOptimize(screen.frame().pixels().data());
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

BENCHMARK(BM_BlitBgrOpaque);
BENCHMARK(BM_BlitBgrHalf);
BENCHMARK(BM_BlitBgra);
BENCHMARK(BM_Present);

}  // namespace
