// Name lookups inside a folder, as pages and answers make them, raced against a plain stat of the
// same absolute paths. The folder holds 500 files, as a used cache folder does; the names are
// distinct, so nothing is answered twice.
//   missing names, ResolveInside vs stat                 no goal: what a missing name costs
//     (a missing name is looked for exactly, then, whatever its case, in the folder's names,
//     listed once and kept while the folder is unchanged: a stat of the folder tells that)
//   missing names, one listing for the pass vs stat      goal <= 1
//     (FolderNames: the listing made once per run, each name then told missing without the disk)
//   present names, ResolveInside vs stat                 goal <= 1.5
// And new files made through the page's writer, as an answer of many delivered files makes them:
//   new cache files, 20,000 vs 2,000 per file            goal <= 1.5 (linear)
//     (each name resolved in the cache folder, then written within the quota: a new name must not
//     list the folder, which grows with every file)
//   new files into a full cache, 20,000 vs 2,000 per file   goal <= 1.5 (linear)
//     (a quota of 1 MiB, 256 files: each new file first removes the least recently used one,
//     found without walking the folder)
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bench/race/race.h"
#include "platform/paths.h"
#include "platform/testing.h"
#include "sxpbrowser/commands/cache_names.h"
#include "sxpbrowser/pages/cache_files.h"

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
  Run(state, "missing names, ResolveInside vs stat", bench::kNoGoal, false,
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

// Seconds to write `files` new cache files into an empty cache folder of a game folder of its own
// (so the quota's count starts from nothing each time), one after the other, within a quota of
// `quota_mib` (unset: the default).
double NewCacheFilesSeconds(benchmark::State& state, int files, const char* quota_mib = nullptr) {
  platform::testing::ScopedEnv quota{
      "CASTELLAN_PAGE_DISK_MB", quota_mib ? std::optional<std::string>(quota_mib) : std::nullopt};
  platform::testing::TempDir game;
  fs::create_directories(game / "Internet" / "Cash");
  const fs::path previous = sxpbrowser::SetGameFolderForTesting(game.path());
  const double seconds = bench::Seconds([&] {
    for (int i = 0; i < files; ++i) {
      if (!sxpbrowser::WriteCacheFile("Delivered" + std::to_string(i) + ".zep", "x"))
        state.SkipWithError("a cache file was not written");
    }
  });
  sxpbrowser::SetGameFolderForTesting(previous);
  return seconds;
}

void BM_NewCacheFiles(benchmark::State& state) {
  constexpr int kMany = 20000;
  constexpr int kFew = 2000;
  for (auto _ : state) {
    bench::RaceResult result =
        bench::Race(5, {[&] { return NewCacheFilesSeconds(state, kMany); }, kMany},
                    {[&] { return NewCacheFilesSeconds(state, kFew); }, kFew});
    bench::Report(state, "new cache files, 20,000 vs 2,000 per file", result, 1.5, 1e6, "us/file");
  }
}
BENCHMARK(BM_NewCacheFiles)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_NewCacheFilesFullCache(benchmark::State& state) {
  constexpr int kMany = 20000;
  constexpr int kFew = 2000;
  for (auto _ : state) {
    bench::RaceResult result =
        bench::Race(5, {[&] { return NewCacheFilesSeconds(state, kMany, "1"); }, kMany},
                    {[&] { return NewCacheFilesSeconds(state, kFew, "1"); }, kFew});
    bench::Report(state, "new files into a full cache, 20,000 vs 2,000 per file", result, 1.5, 1e6,
                  "us/file");
  }
}
BENCHMARK(BM_NewCacheFilesFullCache)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
