// Start-up and peak memory of our programs, each raced in the same run against a trivial
// program that opens a headless window of the same size, shows one frame and ends
// (trivial_frame). Every run starts a fresh process headless with its sound discarded; a run
// lasts until the program and everything it started have ended, and its peak memory is the
// largest resident size any of them reached.
//   engine.exe --frames 1 vs trivial                     start-up time, from a  goal <= 1.3
//                                                         copy of the game folder
//   Setup.exe to its first page vs trivial               the disc's program, its working
//                                                         copy, one frame       goal <= 3
//   register.exe --frames 1 vs trivial                   start-up time
//   engine.exe peak memory, 1 MiB page vs no page        the page opened from a file,
//                                                         one frame
//   Setup.exe leaves in Temp per start                   bytes left under the fake root's
//                                                         Temp folder, vs the disc's size
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/race/race.h"
#include "platform/testing.h"
#include "register/tests/wizard_config.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kPairs = 101;

const fs::path& Bin() {
  static const fs::path bin = fs::canonical("/proc/self/exe").parent_path();
  return bin;
}

struct Run {
  double seconds = 0;
  double peak_kib = 0;
};

// Starts `program` with `args` in `folder` with `env` added, and waits until it and every
// process it started have ended (the bench adopts orphans as their subreaper).
Run RunToTheEnd(const fs::path& program, const std::vector<std::string>& args,
                const fs::path& folder, const std::vector<std::string>& env,
                bool descendants = true) {
  static const bool adopted = prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
  (void)adopted;
  std::vector<std::string> owned_env = env;
  for (char** e = environ; *e != nullptr; ++e) owned_env.emplace_back(*e);
  std::vector<char*> envp;
  for (std::string& e : owned_env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> owned_args = {program.string()};
  owned_args.insert(owned_args.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : owned_args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  Run run;
  pid_t pid = 0;
  run.seconds = bench::Seconds([&] {
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
      std::fprintf(stderr, "cannot start %s\n", program.c_str());
      return;
    }
    int status = 0;
    rusage usage{};
    while (wait4(descendants ? -1 : pid, &status, 0, &usage) > 0 || errno == EINTR) {
      run.peak_kib = std::max(run.peak_kib, static_cast<double>(usage.ru_maxrss));
      if (!descendants) break;
    }
  });
  posix_spawn_file_actions_destroy(&actions);
  return run;
}

// A fake root with the programs' surroundings: the engine runs from the build's game folder,
// register.exe from a folder with its config.xml, Setup.exe from a copy of the sample disc.
struct Surroundings {
  Surroundings() {
    fs::create_directories(root / "drive_c");
    fs::copy(Bin().parent_path() / "samples" / "disc" / "cd1", disc(), fs::copy_options::recursive);
    fs::create_directories(register_folder());
    fs::copy_file(Bin() / "register.exe", register_folder() / "register.exe");
    platform::testing::WriteBytes(register_folder() / "config.xml",
                                  register_wizard::testing::WizardConfig("http://127.0.0.1:1/"));
  }
  fs::path disc() const { return root.path() / "drive_d"; }
  // Copies the build's game folder into the fake root, as an installer leaves it: the files
  // the linker writes are slower to map than the same bytes copied (by about 0.3 ms for the
  // libraries the engine loads), and a game never runs from a linker's output.
  fs::path InstallGame() const {
    const fs::path folder = root.path() / "game";
    fs::copy(Bin(), folder, fs::copy_options::recursive);
    return folder;
  }
  fs::path register_folder() const { return root.path() / "register"; }
  std::vector<std::string> Env() const {
    return {"CASTELLAN_ROOT=" + root.path().string(), "CASTELLAN_DISPLAY=headless",
            "CASTELLAN_AUDIO=null", "CASTELLAN_MSGBOX_ANSWER=2"};
  }
  Run Trivial() const {
    return RunToTheEnd(Bin() / "trivial_frame", {"--frames", "1"}, root.path(), Env());
  }
  platform::testing::TempDir root;
};

bench::Side Seconds(std::function<Run()> run) {
  return {[run] { return run().seconds; }};
}

void Race(benchmark::State& state, const Surroundings& here, const std::string& row, double goal,
          const std::function<Run()>& ours) {
  for (auto _ : state) {
    bench::RaceResult result =
        bench::Race(kPairs, Seconds(ours), Seconds([&] { return here.Trivial(); }));
    bench::Report(state, row, result, goal, 1e3, "ms");
  }
}

void BM_EngineStart(benchmark::State& state) {
  Surroundings here;
  const fs::path game = here.InstallGame();
  Race(state, here, "engine.exe --frames 1 vs trivial", 1.3, [&] {
    return RunToTheEnd(game / "engine.exe", {"--frames", "1"}, game, here.Env());
  });
}
BENCHMARK(BM_EngineStart)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SetupStart(benchmark::State& state) {
  Surroundings here;
  Race(state, here, "Setup.exe to its first page vs trivial", 3, [&] {
    return RunToTheEnd(here.disc() / "Setup.exe", {"--frames", "1"}, here.disc(), here.Env());
  });
}
BENCHMARK(BM_SetupStart)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_RegisterStart(benchmark::State& state) {
  Surroundings here;
  Race(state, here, "register.exe --frames 1 vs trivial", bench::kNoGoal, [&] {
    return RunToTheEnd(here.register_folder() / "register.exe", {"--frames", "1"},
                       here.register_folder(), here.Env());
  });
}
BENCHMARK(BM_RegisterStart)->Iterations(1)->Unit(benchmark::kMillisecond);

// Bytes under the fake root's drive C: (where Temp lies) after `starts` starts of Setup.exe.
double LeftBehind(const Surroundings& here, int starts) {
  for (int i = 0; i < starts; ++i) {
    RunToTheEnd(here.disc() / "Setup.exe", {"--frames", "1"}, here.disc(), here.Env());
  }
  double bytes = 0;
  for (const auto& entry : fs::recursive_directory_iterator(here.root.path() / "drive_c")) {
    if (entry.is_regular_file()) bytes += static_cast<double>(entry.file_size());
  }
  return bytes;
}

void BM_SetupLeavesInTemp(benchmark::State& state) {
  Surroundings here;
  double disc = 0;
  for (const auto& entry : fs::recursive_directory_iterator(here.disc())) {
    if (entry.is_regular_file()) disc += static_cast<double>(entry.file_size());
  }
  for (auto _ : state) {
    const double left = LeftBehind(here, 5) / 5;
    bench::Report(state, "Setup.exe leaves in Temp per start vs the disc's size",
                  {left, disc, left / disc}, 0, 1.0 / 1024, "KiB");
  }
}
BENCHMARK(BM_SetupLeavesInTemp)->Iterations(1)->Unit(benchmark::kMillisecond);

// The loopback online service serving `root`, for the engine's page; ended with the object.
struct Service {
  explicit Service(const fs::path& root) {
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string program = (Bin() / "online_service").string();
    std::string port_arg = "--port", zero = "0", root_arg = "--root", root_text = root.string();
    char* argv[] = {const_cast<char*>(program.c_str()),
                    port_arg.data(),
                    zero.data(),
                    root_arg.data(),
                    root_text.data(),
                    nullptr};
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) != 0) pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    char line[64] = {};
    for (std::size_t got = 0; got < sizeof line - 1 && read(out[0], line + got, 1) == 1; ++got) {
      if (line[got] == '\n') break;
    }
    close(out[0]);
    port = std::atoi(line + 5);  // "port P"
  }
  ~Service() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
  pid_t pid = 0;
  int port = 0;
};

Run EngineWithPage(const Surroundings& here, const std::string& page) {
  return RunToTheEnd(Bin() / "engine.exe", {"--frames", "100", "--open", "TW|LW_new|open&" + page},
                     Bin(), here.Env(), false);
}

void BM_EnginePeakMemory(benchmark::State& state) {
  Surroundings here;
  platform::testing::TempDir pages;
  std::string text = "#ebox[%b](x:0,y:0,w:100%,h:100%)\n";
  for (int i = 0; text.size() < (1u << 20); ++i) {
    const std::string n = std::to_string(i);
    text += "#txt[%e" + n + "](%b[x:10,y:%e0+2,w:50%,h:20],{},\"item " + n + "\",x)\n// " +
            std::string(120, 'c') + "\n";
  }
  platform::testing::WriteBytes(pages / "big.zep", text);
  platform::testing::WriteBytes(pages / "small.zep",
                                "#ebox[%b](x:0,y:0,w:100%,h:100%)\n#txt(%b[x:10,y:10],{},x,x)\n");
  Service service(pages.path());
  // The engine's game folder points the online-service library at the service, as the demo does.
  const fs::path ini = Bin() / "Internet" / "vrimc.ini";
  platform::testing::WriteBytes(ini, "vrimserver_addr_1 127.0.0.1\nvrimserver_port " +
                                         std::to_string(service.port) +
                                         "\nvrimserver_lang 0\nvrimserver_vers 1\n");
  for (auto _ : state) {
    bench::RaceResult result =
        bench::Race(5, {[&] { return EngineWithPage(here, "big.zep").peak_kib; }},
                    {[&] { return EngineWithPage(here, "small.zep").peak_kib; }});
    bench::Report(state, "engine.exe peak memory, 1 MiB page vs a one-line page", result,
                  bench::kNoGoal, 1.0 / 1024, "MiB");
  }
}
BENCHMARK(BM_EnginePeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
