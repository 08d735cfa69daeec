// Unpacking a generated set of stored RAR archives (4 archives of 56 MiB, 224 MiB in all, in
// files of 1 to 8 MiB) through the installer's unpacking path ("unrar.dll" with the progress
// callback and the installed-files list), raced against `bsdtar -x` on the same archives: the
// two alternate run by run, each in a child process of its own into a fresh folder.
//   install of 224 MiB vs bsdtar, time per byte    UnpackArchive over the four archives /
//                                                  bsdtar -x -f of each archive
//   install of 224 MiB vs bsdtar, processor time   user and system time of the same runs,
//                                                  their reader processes included
//   install of 224 MiB vs bsdtar, peak memory      the largest resident size of the same runs
// The archives are generated on first use in a temporary folder and never kept.
// And many small files in one folder, as a disc of many files gives them:
//   unpack of 20,000 vs 2,000 files in one folder, per file   goal <= 1.5 (linear)
//     (UnpackArchive of an archive whose files all go to one folder: a new name must not list
//     the folder, which grows with every file)
//   Setup.exe install of 20,000 vs 2,000 files in one folder, per file   goal <= 1.5 (linear)
//     (the real Setup.exe from a copy of the sample disc whose only archive is such an archive,
//     through its pages, its journal and its finishing steps, until it and the play menu it
//     starts have ended)
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/race/race.h"
#include "installer/app/tests/programs_under.h"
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

struct Run {
  double seconds = 0;
  double processor_seconds = 0;  // the child's and every process it waited for
  double peak_kib = 0;
};

// Runs `work` in a child process (so its peak memory is its own) and waits for it.
Run InChild(const std::function<bool()>& work) {
  Run run;
  bool ok = false;
  run.seconds = bench::Seconds([&] {
    const pid_t pid = fork();
    if (pid == 0) _exit(work() ? 0 : 1);
    int status = 0;
    rusage usage{};
    ok = pid > 0 && wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
    run.peak_kib = static_cast<double>(usage.ru_maxrss);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    run.processor_seconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  });
  if (!ok) std::fprintf(stderr, "an unpacking run failed\n");
  return run;
}

void FreshTarget(ArchiveSet& set) {
  fs::remove_all(set.dir / "drive_c");
  fs::create_directories(set.dir / "drive_c" / "Game");
}

Run Install(ArchiveSet& set, const installer::install::UnrarApi& api) {
  FreshTarget(set);
  return InChild([&] {
    std::atomic<bool> cancel{false};
    std::atomic<bool> paused{false};
    std::vector<std::string> recorded;
    installer::install::UnpackSession session;
    session.api = api;
    session.cancel_requested = &cancel;
    session.paused = &paused;
    session.total = set.bytes;
    session.record = [&](std::string entry) { recorded.push_back(std::move(entry)); };
    session.set_fraction = [](float) {};
    for (const auto& name : set.names) {
      if (!installer::install::UnpackArchive(session, "D:\\" + name, "C:\\Game")) return false;
    }
    return true;
  });
}

Run Bsdtar(ArchiveSet& set) {
  FreshTarget(set);
  const fs::path out = set.dir / "drive_c" / "Game";
  return InChild([&] {
    for (const auto& name : set.names) {
      auto child = platform::process::Start(
          "/usr/bin/bsdtar",
          {"-x", "-f", (set.dir / "drive_d" / name).string(), "-C", out.string()});
      if (!child.ok() || child->Wait() != 0) return false;
    }
    return true;
  });
}

// Install and bsdtar alternate, so neither always meets the write-back of what the other
// has just written; the peak memory of the same runs is raced too.
void BM_InstallVsBsdtar(benchmark::State& state) {
  ArchiveSet& set = Set();
  static const auto api = installer::install::LoadUnrarApi(platform::process::OwnFolder());
  if (!api) {
    state.SkipWithError("unrar.dll not found beside the benchmark");
    return;
  }
  for (auto _ : state) {
    std::vector<double> ours_peak, peer_peak, ours_processor, peer_processor;
    bench::RaceResult time = bench::Race(5,
                                         {[&] {
                                            Run run = Install(set, *api);
                                            ours_peak.push_back(run.peak_kib);
                                            ours_processor.push_back(run.processor_seconds);
                                            return run.seconds;
                                          },
                                          static_cast<double>(set.bytes)},
                                         {[&] {
                                            Run run = Bsdtar(set);
                                            peer_peak.push_back(run.peak_kib);
                                            peer_processor.push_back(run.processor_seconds);
                                            return run.seconds;
                                          },
                                          static_cast<double>(set.bytes)});
    bench::Report(state, "install of 224 MiB vs bsdtar, time per byte", time, 1.1, 1e9, "ns/byte");
    const double bytes = static_cast<double>(set.bytes);
    bench::RaceResult processor{bench::Median(ours_processor) / bytes,
                                bench::Median(peer_processor) / bytes, 0};
    processor.ratio = processor.ours / processor.peer;
    bench::Report(state, "install of 224 MiB vs bsdtar, processor time per byte", processor,
                  bench::kNoGoal, 1e9, "ns/byte");
    bench::RaceResult peak{bench::Median(ours_peak), bench::Median(peer_peak), 0};
    peak.ratio = peak.ours / peak.peer;
    bench::Report(state, "install of 224 MiB vs bsdtar, peak memory", peak, bench::kNoGoal,
                  1.0 / 1024, "MiB");
  }
  fs::remove_all(set.dir / "drive_c");
}
BENCHMARK(BM_InstallVsBsdtar)->Iterations(1)->Unit(benchmark::kMillisecond);

// An archive of `files` small files, all in the folder "Many", on drive D: of `root`.
std::string ManyFilesArchive(const fs::path& root, int files) {
  const std::string name = "many" + std::to_string(files) + ".rar";
  auto writer = samples::RarWriter::Create(root / "drive_d" / name);
  for (int file = 0; file < files; ++file)
    (void)writer->AddBytes("Many\\File" + std::to_string(file) + ".txt", "a small file");
  (void)writer->Finish();
  return "D:\\" + name;
}

// Seconds to unpack `archive` into an empty game folder, as the installer does (no journal).
double UnpackSeconds(benchmark::State& state, const fs::path& root, const std::string& archive,
                     const installer::install::UnrarApi& api) {
  fs::remove_all(root / "drive_c");
  fs::create_directories(root / "drive_c" / "Game");
  std::atomic<bool> cancel{false};
  std::atomic<bool> paused{false};
  installer::install::UnpackSession session;
  session.api = api;
  session.cancel_requested = &cancel;
  session.paused = &paused;
  session.set_fraction = [](float) {};
  return bench::Seconds([&] {
    if (!installer::install::UnpackArchive(session, archive, "C:\\Game"))
      state.SkipWithError("an unpacking run failed");
  });
}

void BM_ManyFilesInOneFolder(benchmark::State& state) {
  static const auto api = installer::install::LoadUnrarApi(platform::process::OwnFolder());
  if (!api) {
    state.SkipWithError("unrar.dll not found beside the benchmark");
    return;
  }
  constexpr int kMany = 20000;
  constexpr int kFew = 2000;
  platform::testing::TempDir root;
  platform::testing::ScopedEnv env("CASTELLAN_ROOT", root.path().string());
  fs::create_directories(root / "drive_d");
  const std::string many = ManyFilesArchive(root.path(), kMany);
  const std::string few = ManyFilesArchive(root.path(), kFew);
  for (auto _ : state) {
    bench::RaceResult result =
        bench::Race(5, {[&] { return UnpackSeconds(state, root.path(), many, *api); }, kMany},
                    {[&] { return UnpackSeconds(state, root.path(), few, *api); }, kFew});
    bench::Report(state, "unpack of 20,000 vs 2,000 files in one folder, per file", result, 1.5,
                  1e6, "us/file");
  }
}
BENCHMARK(BM_ManyFilesInOneFolder)->Iterations(1)->Unit(benchmark::kMillisecond);

// A copy of the sample disc (its programs copied, the rest linked) on drive D: of `root` whose
// only archive is `archive`, unpacking to `bytes`.
void ManyFilesDisc(const fs::path& root, const std::string& archive, std::uint64_t bytes) {
  const fs::path sample = SAMPLE_DISC;
  const fs::path disc = root / "drive_d";
  for (const auto& entry : fs::directory_iterator(sample)) {
    const fs::path target = disc / entry.path().filename();
    if (fs::exists(target) || entry.path().filename() == "MediaEngl") continue;
    if (entry.path().filename() == "Setup.exe") {
      fs::copy_file(entry.path(), target);
    } else {
      fs::create_symlink(entry.path(), target);
    }
  }
  fs::remove_all(disc / "MediaEngl");
  fs::create_directories(disc / "MediaEngl");
  for (const auto& entry : fs::directory_iterator(sample / "MediaEngl")) {
    if (entry.path().filename() != "strings.txt")
      fs::create_symlink(entry.path(), disc / "MediaEngl" / entry.path().filename());
  }
  std::string strings = platform::testing::ReadBytes(sample / "MediaEngl" / "strings.txt");
  strings += "\r\nPATH_SOURCE0\tcd1:" + archive.substr(3) + " " + std::to_string(bytes) + "\r\n";
  for (int n = 1; n < 8; ++n) strings += "PATH_SOURCE" + std::to_string(n) + "\t\r\n";
  strings += "INT_SPACE_NEED\t1\r\nINT_FORCEREBOOT\t0\r\n";
  platform::testing::WriteBytes(disc / "MediaEngl" / "strings.txt", strings);
}

// Seconds of one installation through the real Setup.exe into an empty drive C:.
double SetupSeconds(benchmark::State& state, const fs::path& root) {
  fs::remove_all(root / "drive_c");
  fs::remove_all(root / "registry");
  for (const char* folder : {"Desktop", "Start Menu/Programs", "Temp"})
    fs::create_directories(root / "drive_c/Users/Player" / folder);
  return bench::Seconds([&] {
    platform::process::StartOptions options;
    options.working_folder = root / "drive_d";
    auto child = platform::process::Start(
        root / "drive_d" / "Setup.exe",
        {"--frames", "20000", "--events", (root / "events.txt").string()}, options);
    if (!child.ok() || child->Wait() != 0 || !installer::WaitUntilEnded(root) ||
        !fs::exists(root / "drive_c/Program Files/Castellan/install.log"))
      state.SkipWithError("an installation through Setup.exe failed");
  });
}

void BM_SetupManyFilesInOneFolder(benchmark::State& state) {
  constexpr int kMany = 20000;
  constexpr int kFew = 2000;
  if (!fs::exists(fs::path(SAMPLE_DISC) / "Setup.exe")) {
    state.SkipWithError("the sample disc is not built");
    return;
  }
  platform::testing::TempDir many_root, few_root;
  for (const auto& [root, files] : {std::pair(&many_root, kMany), std::pair(&few_root, kFew)}) {
    fs::create_directories(root->path() / "drive_d");
    ManyFilesArchive(root->path(), files);
    ManyFilesDisc(root->path(), "D:\\many" + std::to_string(files) + ".rar",
                  static_cast<std::uint64_t>(files) * 12);
    platform::testing::WriteBytes(root->path() / "events.txt",
                                  "2 click 297 482\n4 click 297 482\n6 click 443 510\n"
                                  "8 click 376 513\n9 await quality\n10 click 629 444\n"
                                  "12 click 513 513\n");
  }
  platform::testing::ScopedEnv display("CASTELLAN_DISPLAY", "headless");
  platform::testing::ScopedEnv audio("CASTELLAN_AUDIO", "null");
  platform::testing::ScopedEnv frames("CASTELLAN_FRAMES", "1");  // the play menu it ends in
  platform::testing::ScopedEnv answer("CASTELLAN_MSGBOX_ANSWER", "2");
  for (auto _ : state) {
    bench::RaceResult result = bench::Race(
        3,
        {[&] {
           platform::testing::ScopedEnv env("CASTELLAN_ROOT", many_root.path().string());
           return SetupSeconds(state, many_root.path());
         },
         kMany},
        {[&] {
           platform::testing::ScopedEnv env("CASTELLAN_ROOT", few_root.path().string());
           return SetupSeconds(state, few_root.path());
         },
         kFew});
    bench::Report(state, "Setup.exe install of 20,000 vs 2,000 files in one folder, per file",
                  result, 1.5, 1e6, "us/file");
  }
}
BENCHMARK(BM_SetupManyFilesInOneFolder)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
