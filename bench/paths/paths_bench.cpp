// Name lookups inside a folder, as pages and answers make them, raced against a plain stat of the
// same absolute paths. The folder holds 500 files, as a used cache folder does; the names are
// distinct, so nothing is answered twice.
//   missing names, ResolveInside vs stat                 no goal: what one listing costs
//     (a missing name is looked for exactly, then in a listing of the folder, whatever its case:
//     a pass that looks up many names holds a FolderNames instead, as the next row does)
//   missing names, one listing for the pass vs stat      goal <= 1
//     (FolderNames: the listing made once per run, each name then told missing without the disk)
//   present names, ResolveInside vs stat                 goal <= 1.5
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/race/race.h"
#include "platform/paths.h"
#include "platform/testing.h"

namespace {

namespace fs = std::filesystem;
using platform::paths::FolderNames;
using platform::paths::ResolveInside;

constexpr int kFilesInFolder = 500;
constexpr int kNames = 2000;
constexpr int kPairs = 15;

struct Folder {
  platform::testing::TempDir dir;
  fs::path cache = dir / "game" / "Internet" / "Cash";

  Folder() {
    for (int i = 0; i < kFilesInFolder; ++i)
      platform::testing::WriteBytes(cache / ("File" + std::to_string(i) + ".zep"), "x");
  }
};

// Present names as the folder holds them (a page names its files as they were written), missing
// ones like the tokens of a page whose fragments are not there.
std::vector<std::string> Names(bool present) {
  std::vector<std::string> names;
  for (int i = 0; i < kNames; ++i) {
    names.push_back(present ? "File" + std::to_string(i % kFilesInFolder) + ".zep"
                            : "~about " + std::to_string(i) + " xxxxxxxx.txt");
  }
  return names;
}

double StatSeconds(benchmark::State& state, const std::vector<fs::path>& paths, bool present) {
  return bench::Seconds([&] {
    for (const fs::path& path : paths) {
      struct stat info {};
      if ((::stat(path.c_str(), &info) == 0) != present) state.SkipWithError("stat disagrees");
    }
  });
}

void Run(benchmark::State& state, const char* row, double goal, bool present,
         const std::function<bool(const Folder&, const std::vector<std::string>&)>& ours) {
  Folder folder;
  const std::vector<std::string> names = Names(present);
  std::vector<fs::path> paths;
  for (const std::string& name : names) paths.push_back(folder.cache / name);
  for (auto _ : state) {
    const auto our_seconds = [&] {
      return bench::Seconds([&] {
        if (!ours(folder, names)) state.SkipWithError("wrong answer");
      });
    };
    bench::RaceResult result =
        bench::Race(kPairs, {our_seconds, kNames},
                    {[&] { return StatSeconds(state, paths, present); }, kNames});
    bench::Report(state, row, result, goal, 1e9, "ns/name");
  }
}

void BM_MissingNamesResolveInside(benchmark::State& state) {
  Run(state, "missing names, ResolveInside vs stat", 0, false,
      [](const Folder& folder, const std::vector<std::string>& names) {
        bool right = true;
        for (const std::string& name : names) right = right && ResolveInside(folder.cache, name);
        return right;
      });
}
BENCHMARK(BM_MissingNamesResolveInside)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_MissingNamesOneListing(benchmark::State& state) {
  Run(state, "missing names, one listing for the pass vs stat", 1, false,
      [](const Folder& folder, const std::vector<std::string>& names) {
        const FolderNames listing(folder.cache);
        bool right = true;
        for (const std::string& name : names) right = right && !listing.MayHold(name);
        return right;
      });
}
BENCHMARK(BM_MissingNamesOneListing)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PresentNamesResolveInside(benchmark::State& state) {
  Run(state, "present names, ResolveInside vs stat", 1.5, true,
      [](const Folder& folder, const std::vector<std::string>& names) {
        bool right = true;
        for (const std::string& name : names) right = right && ResolveInside(folder.cache, name);
        return right;
      });
}
BENCHMARK(BM_PresentNamesResolveInside)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
