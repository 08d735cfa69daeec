// Sprite packages: loaded whole from "<name>.gp" files, drawn into the screen.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>

#include "outside/engine_host/internal.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/wrapping.h"

ENGINE_HOST_API GP_System GPS;

namespace engine_host::internal {
namespace {

struct Package {
  std::string key;  // the name in lower case with "/" for "\"
  std::vector<Frame> frames;
};

std::vector<Package>& Packages() {
  static auto* packages = new std::vector<Package>;
  return *packages;
}

// Package positions by key: a page asks for its pictures again at every layout.
std::unordered_map<std::string, int>& PackageIndex() {
  static auto* index = new std::unordered_map<std::string, int>;
  return *index;
}

// The record of requests keeps the latest ones only: it must not grow with every lookup of a
// long-running game.
constexpr std::size_t kKeptPreloads = 256;

void RecordPreload(const char* name) {
  std::vector<std::string>& preloads = engine_host::internal::GetState().preloads;
  if (preloads.size() == 2 * kKeptPreloads) {
    preloads.erase(preloads.begin(), preloads.begin() + kKeptPreloads);
  }
  preloads.push_back(name);
}

std::string Key(const char* name) {
  std::string key(name);
  for (char& c : key) {
    if (c == '\\') c = '/';
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return key;
}

const Package* Find(int package) {
  const auto& packages = Packages();
  if (package < 0 || package >= static_cast<int>(packages.size())) return nullptr;
  return &packages[package];
}

}  // namespace

const Frame* FindFrame(int package, int frame) {
  const Package* found = Find(package);
  if (!found || frame < 0 || frame >= static_cast<int>(found->frames.size())) return nullptr;
  return &found->frames[frame];
}

void DrawFrame(const Frame& frame, int x, int y) {
  for (int row = 0; row < frame.height; ++row) {
    for (int column = 0; column < frame.width; ++column) {
      std::uint16_t pixel = frame.pixels[static_cast<size_t>(row) * frame.width + column];
      if (pixel != engine::kTransparent) {
        PutPixel(platform::WrapAdd(x, column), platform::WrapAdd(y, row), pixel);
      }
    }
  }
}

void DrawFrameStretched(const Frame& frame, int x, int y, int width, int height) {
  if (frame.width == 0 || frame.height == 0) return;
  // Corners keep their pixels; the middle column and row repeat to fill the size.
  auto source = [](int at, int size, int frame_size) {
    const int half = frame_size / 2;
    if (at < half) return at;
    if (at >= size - (frame_size - half - 1)) return frame_size - (size - at);
    return half;
  };
  // Only the part inside the clip window is walked, however large the size.
  const State& s = GetState();
  const int row_end =
      static_cast<int>(std::min<long>(height, static_cast<long>(s.clip_y1) - y + 1));
  const int column_end =
      static_cast<int>(std::min<long>(width, static_cast<long>(s.clip_x1) - x + 1));
  const long row_start = std::max(0L, static_cast<long>(s.clip_y0) - y);
  const long column_start = std::max(0L, static_cast<long>(s.clip_x0) - x);
  for (int row = static_cast<int>(std::min<long>(row_start, row_end)); row < row_end; ++row) {
    const int sy = std::clamp(source(row, height, frame.height), 0, frame.height - 1);
    for (int column = static_cast<int>(std::min<long>(column_start, column_end));
         column < column_end; ++column) {
      const int sx = std::clamp(source(column, width, frame.width), 0, frame.width - 1);
      std::uint16_t pixel = frame.pixels[static_cast<size_t>(sy) * frame.width + sx];
      if (pixel != engine::kTransparent) {
        PutPixel(platform::WrapAdd(x, column), platform::WrapAdd(y, row), pixel);
      }
    }
  }
}

}  // namespace engine_host::internal

using engine_host::internal::FindFrame;

namespace {

// A package file larger than this is not loaded: the host reads packages whole, and a page can
// name any file in the cache.
constexpr std::uint64_t kMaxPackageBytes = std::uint64_t{64} << 20;

}  // namespace

int GP_System::PreLoadGPImage(const char* name) {
  if (!name || !*name) return -1;
  engine_host::internal::RecordPreload(name);
  auto& packages = engine_host::internal::Packages();
  std::string key = engine_host::internal::Key(name);
  auto& index = engine_host::internal::PackageIndex();
  if (auto known = index.find(key); known != index.end()) return known->second;
  // A pipe in a package's place is refused, never waited on.
  auto read = [](const std::string& file) {
    return platform::files::ReadRegularFile(platform::paths::ToHostPath(file), kMaxPackageBytes);
  };
  auto bytes = read(std::string(name) + ".gp");
  // Pictures that servers deliver into the cache keep their ".g17" name.
  if (!bytes) bytes = read(std::string(name) + ".g17");
  if (!bytes) return -1;
  auto frames = engine_host::gp::Decode(*bytes);
  if (!frames) {
    std::fprintf(stderr, "engine: sprite package %s: %s\n", name, frames.error().c_str());
    return -1;
  }
  const int package = static_cast<int>(packages.size());
  index.emplace(key, package);
  packages.push_back({std::move(key), std::move(*frames)});
  return package;
}

bool GP_System::LoadGP(int package) {
  return engine_host::internal::Find(package) != nullptr;
}

int GP_System::GPNFrames(int package) {
  const auto* found = engine_host::internal::Find(package);
  return found ? static_cast<int>(found->frames.size()) : 0;
}

int GP_System::GetGPWidth(int package, int frame) {
  const auto* found = FindFrame(package, frame);
  return found ? found->width : 0;
}

int GP_System::GetGPHeight(int package, int frame) {
  const auto* found = FindFrame(package, frame);
  return found ? found->height : 0;
}

void GP_System::ShowGP(int x, int y, int package, int frame, std::uint8_t /*nation*/) {
  if (const auto* found = FindFrame(package, frame)) engine_host::internal::DrawFrame(*found, x, y);
}

bool GP_System::CheckGP_Inside(int package, int frame, int x, int y) {
  const auto* found = FindFrame(package, frame);
  if (!found || x < 0 || y < 0 || x >= found->width || y >= found->height) return false;
  return found->pixels[static_cast<size_t>(y) * found->width + x] != engine::kTransparent;
}

namespace {

// Calls f(position) for the tiles of `step` pixels from `from` that reach into from..to and the
// clip range; huge rectangles cost only the visible tiles.
template <class F>
void ForTiles(int from, int to, int step, int clip0, int clip1, F f) {
  step = std::max(step, 1);
  long first = from;
  if (static_cast<long>(clip0) - step > from)
    first += (static_cast<long>(clip0) - from) / step * step - step;
  const long last = std::min(to, clip1);
  for (long p = first; p <= last; p += step) f(static_cast<int>(p));
}

}  // namespace

ENGINE_HOST_API void DrawFilledRect3(int x0, int y0, int x1, int y1, const int* corners,
                                     int package, int frame, int /*mode*/) {
  using engine_host::internal::DrawFrame;
  using engine_host::internal::FirstPixel;
  int cx0, cy0, cx1, cy1;
  g_GetWindParam(&cx0, &cy0, &cx1, &cy1);
  g_SetWindParam(std::max(cx0, x0), std::max(cy0, y0), std::min(cx1, x1), std::min(cy1, y1));
  if (const auto* fill = FindFrame(package, frame)) {
    ForTiles(y0, y1, fill->height, cy0, cy1, [&](int y) {
      ForTiles(x0, x1, fill->width, cx0, cx1, [&](int x) { DrawFrame(*fill, x, y); });
    });
  }
  if (corners) {
    // top-left, top, top-right, right, bottom-right, bottom, bottom-left, left
    auto at = [&](int i) { return FindFrame(package, corners[i]); };
    if (auto f = at(1)) ForTiles(x0, x1, f->width, cx0, cx1, [&](int x) { DrawFrame(*f, x, y0); });
    if (auto f = at(5)) {
      ForTiles(x0, x1, f->width, cx0, cx1,
               [&](int x) { DrawFrame(*f, x, FirstPixel(y1, f->height)); });
    }
    if (auto f = at(7)) ForTiles(y0, y1, f->height, cy0, cy1, [&](int y) { DrawFrame(*f, x0, y); });
    if (auto f = at(3)) {
      ForTiles(y0, y1, f->height, cy0, cy1,
               [&](int y) { DrawFrame(*f, FirstPixel(x1, f->width), y); });
    }
    if (auto f = at(0)) DrawFrame(*f, x0, y0);
    if (auto f = at(2)) DrawFrame(*f, FirstPixel(x1, f->width), y0);
    if (auto f = at(4)) DrawFrame(*f, FirstPixel(x1, f->width), FirstPixel(y1, f->height));
    if (auto f = at(6)) DrawFrame(*f, x0, FirstPixel(y1, f->height));
  }
  g_SetWindParam(cx0, cy0, cx1, cy1);
}
