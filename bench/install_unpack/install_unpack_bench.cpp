// Unpacking a generated set of stored RAR archives (4 archives of 56 MiB, 224 MiB in all, in
// files of 1 to 8 MiB) through the installer's unpacking path ("unrar.dll" with the progress
// callback and the installed-files list), against `bsdtar -x` on the same archives in the same
// run. The engine's cost relative to the plain extractor is InstallEngine / Bsdtar.
//   BM_InstallEngine  UnpackArchive over the four archives into a fresh folder
//   BM_Bsdtar         bsdtar -x -f of each archive into a fresh folder
// The archives are generated on first use in a temporary folder and never kept.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "installer/install/unpacker.h"
#include "platform/process.h"
#include "platform/testing.h"
#include "samples/rar_writer/rar_writer.h"

namespace {

namespace fs = std::filesystem;

constexpr int kArchives = 4;
constexpr std::uint64_t kArchiveBytes = 56ull << 20;

struct ArchiveSet {
  platform::testing::TempDir dir;
  std::unique_ptr<platform::testing::ScopedEnv> root;
  std::vector<std::string> names;  // "data<n>.rar" on drive D:
  std::uint64_t bytes = 0;

  ArchiveSet() {
    root = std::make_unique<platform::testing::ScopedEnv>("CASTELLAN_ROOT", dir.path().string());
    fs::create_directories(dir / "drive_d");
    std::uint32_t state = 12345;
    for (int n = 0; n < kArchives; ++n) {
      const std::string name = "data" + std::to_string(n + 1) + ".rar";
      auto writer = samples::RarWriter::Create(dir / "drive_d" / name);
      std::uint64_t written = 0;
      for (int file = 0; written < kArchiveBytes; ++file) {
        const std::size_t size = (1u + file % 8) << 20;
        std::string data(size, '\0');
        for (auto& c : data) c = static_cast<char>((state = state * 1103515245 + 12345) >> 24);
        (void)writer->AddBytes("Data" + std::to_string(n) + "\\f" + std::to_string(file) + ".pak",
                               data);
        written += size;
      }
      (void)writer->Finish();
      names.push_back(name);
      bytes += written;
    }
  }
};

ArchiveSet& Set() {
  static ArchiveSet set;
  return set;
}

void BM_InstallEngine(benchmark::State& state) {
  ArchiveSet& set = Set();
  static const auto api = installer::install::LoadUnrarApi(platform::process::OwnFolder());
  if (!api) {
    state.SkipWithError("unrar.dll not found beside the benchmark");
    return;
  }
  std::atomic<bool> cancel{false};
  std::atomic<bool> paused{false};
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(set.dir / "drive_c");
    fs::create_directories(set.dir / "drive_c");
    std::vector<std::string> recorded;
    installer::install::UnpackSession session;
    session.api = *api;
    session.cancel_requested = &cancel;
    session.paused = &paused;
    session.total = set.bytes;
    session.record = [&](std::string entry) { recorded.push_back(std::move(entry)); };
    float fraction = 0;
    session.set_fraction = [&](float f) { fraction = f; };
    state.ResumeTiming();
    for (const auto& name : set.names) {
      if (!installer::install::UnpackArchive(session, "D:\\" + name, "C:\\Game")) {
        state.SkipWithError("unpacking failed");
        return;
      }
    }
    benchmark::DoNotOptimize(fraction);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * set.bytes));
}

void BM_Bsdtar(benchmark::State& state) {
  ArchiveSet& set = Set();
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path out = set.dir / "drive_c" / "Game";
    fs::remove_all(set.dir / "drive_c");
    fs::create_directories(out);
    state.ResumeTiming();
    for (const auto& name : set.names) {
      auto child = platform::process::Start(
          "/usr/bin/bsdtar",
          {"-x", "-f", (set.dir / "drive_d" / name).string(), "-C", out.string()});
      if (!child.ok() || child->Wait() != 0) {
        state.SkipWithError("bsdtar failed");
        return;
      }
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * set.bytes));
}

BENCHMARK(BM_InstallEngine)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(3);
BENCHMARK(BM_Bsdtar)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(3);

}  // namespace
