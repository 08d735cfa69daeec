// The game ends cleanly with the real programs: engine.exe loads the real "sxpbrowser.dll", and
// the browser ends the game through LW_abort or an update package (std::exit with every library
// still loaded), or the host frees the library at its normal end. In every build (the sanitizer
// build included) that is exit code 0 and nothing reported on standard error.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sodium.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "outside/engine_host/engine_host.h"
#include "platform/dynlib.h"
#include "platform/process.h"
#include "platform/testing.h"
#include "sxpbrowser/road/tests/game_folder.h"

namespace {

namespace fs = std::filesystem;
using platform::testing::ReadBytes;
using platform::testing::ScopedEnv;
using platform::testing::TempDir;
using platform::testing::WriteBytes;
using sxpbrowser::testing::CopyGame;

// How one engine run ended. A code of -1 with the launcher's message in `errors` is also used when
// the process could not be started.
struct Ended {
  int code;
  std::string errors;  // standard error
};

// Runs engine.exe in `game` for a few frames with `request` as its first request.
Ended RunEngine(const fs::path& game, const std::string& request) {
  // Must be the same path as the fixture's ERRORS variable, which the shell command below expands
  // as the target of its redirect.
  const fs::path errors = game / "stderr.txt";
  platform::process::StartOptions options;
  options.working_folder = game;
  // The first argument after the script becomes $0, here the engine's path, and the rest become
  // "$@". `exec` replaces the shell, so Wait gives the engine's own exit code. The redirect
  // empties the file first, so a run does not see the errors of the one before.
  auto engine =
      platform::process::Start("/bin/sh",
                               {"-c", "exec \"$0\" \"$@\" 2> \"$ERRORS\"",
                                (game / "engine.exe").string(), "--frames", "3", "--open", request},
                               options);
  if (!engine.ok()) return {-1, engine.error()};
  int code = engine->Wait();
  return {code, ReadBytes(errors)};
}

class GameEnd : public ::testing::Test {
 protected:
  GameEnd() {
    CopyGame(platform::process::OwnFolder(), game_.path());
    // The folder in which the signed package test finds its packed file and puts the signature
    // beside it.
    fs::create_directories(game_ / "Internet" / "Cash" / "Upload");
    WriteBytes(game_ / "Internet" / "Cash" / "data" / "a.txt", "packed");
  }

  // Declared first because the variables below build their paths from it. Members are destroyed in
  // reverse order, so the folder also outlives them.
  TempDir game_;
  ScopedEnv root_{"CASTELLAN_ROOT", (game_ / "root").string()};
  ScopedEnv display_{"CASTELLAN_DISPLAY", "headless"};
  ScopedEnv errors_{"ERRORS", (game_ / "stderr.txt").string()};
};

TEST_F(GameEnd, EveryWayOutEndsWithCodeZeroAndNothingReported) {
  struct Case {
    const char* what;
    const char* request;
  };
  // The first case asks for no ending and lets the three frames run out. No test writes
  // missing.pak, so the third has no package to unpack.
  const Case cases[] = {
      {"the host's own end frees the library", "TW|LW_new"},
      {"LW_abort", "TW|LW_abort"},
      {"a refused update package", "TW|LW_decompress&missing.pak"},
  };
  for (const Case& c : cases) {
    // The cases share one game folder, so a later one starts with whatever files the earlier ones
    // left.
    Ended ended = RunEngine(game_.path(), c.request);
    EXPECT_EQ(ended.code, 0) << c.what << ": " << ended.errors;
    // Checked apart from the exit code, since a program can report something and still end with 0.
    EXPECT_EQ(ended.errors, "") << c.what;
  }
}

// Goes the whole way round: the game packs a file, the test signs the package, and a second engine
// process checks and unpacks it. The order matters, because the signature covers the finished
// package's bytes.
TEST_F(GameEnd, ASignedUpdatePackageIsUnpackedAndEndsTheGameCleanly) {
  // Must come before the other libsodium calls. It returns 0, or 1 when already initialised, and
  // -1 on failure.
  ASSERT_GE(sodium_init(), 0);
  unsigned char public_key[crypto_sign_PUBLICKEYBYTES];
  unsigned char secret_key[crypto_sign_SECRETKEYBYTES];
  // A new pair for each run, so the signature only fits the public key written to transfer.ini
  // below.
  crypto_sign_keypair(public_key, secret_key);
  std::ostringstream hex;
  // Two lower-case digits per byte, high half first: 0xA3 becomes "a3", and the 32-byte key
  // becomes 64 digits.
  for (unsigned char b : public_key)
    hex << "0123456789abcdef"[b >> 4] << "0123456789abcdef"[b & 15];
  WriteBytes(game_ / "Internet" / "transfer.ini", "UpdateKey " + hex.str() + "\n");

  Ended packed = RunEngine(game_.path(), "TW|LW_compress&up.pak&Internet/Cash/data/a.txt");
  ASSERT_EQ(packed.code, 0) << packed.errors;
  const fs::path package = game_ / "Internet" / "Cash" / "Upload" / "up.pak";
  const std::string bytes = ReadBytes(package);
  ASSERT_FALSE(bytes.empty());
  unsigned char signature[crypto_sign_BYTES];
  // A detached signature leaves the package itself unchanged. Its length is fixed at
  // crypto_sign_BYTES, so the length output is not asked for.
  crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(bytes.data()),
                       bytes.size(), secret_key);
  // The signature is raw binary and may contain zero bytes, so the string is built with an
  // explicit length.
  WriteBytes(package.string() + ".sig",
             std::string(reinterpret_cast<char*>(signature), sizeof signature));

  Ended ended = RunEngine(game_.path(), "TW|LW_decompress&up.pak");
  EXPECT_EQ(ended.code, 0) << ended.errors;
  EXPECT_EQ(ended.errors, "");
  // Looks in another folder than the one the source file lies in, so the original a.txt cannot
  // satisfy the check.
  EXPECT_EQ(ReadBytes(game_ / "Upload" / "a.txt"), "packed");
}

// The names the library exports, from its dynamic symbol table.
std::vector<std::string> ExportedNames(const fs::path& library) {
  TempDir work;
  const fs::path listing = work / "nm.txt";
  // Here $0 is the library and $1 the listing. Only symbols the library itself defines are
  // printed, one name to a line, so its imports do not appear.
  auto nm = platform::process::Start(
      "/bin/sh", {"-c", "exec nm -D --defined-only --format=just-symbols \"$0\" > \"$1\"",
                  library.string(), listing.string()});
  if (!nm.ok() || nm->Wait() != 0) return {"(nm failed)"};
  std::vector<std::string> names;
  std::istringstream lines(ReadBytes(listing));
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) names.push_back(line);
  std::sort(names.begin(), names.end());
  return names;
}

// Compares the whole list, so a missing name fails as well as an additional one. A new entry point
// has to be added here too.
TEST(BrowserLibrary, ExportsExactlyItsSixteenEntryPoints) {
  if (!fs::exists("/usr/bin/nm")) GTEST_SKIP() << "nm (binutils) is not installed";
  std::vector<std::string> expected = {"CloseSXP",
                                       "GetAccessKey",
                                       "InitSXP",
                                       "OpenRef",
                                       "ProcessDownloadInternetFiles",
                                       "ProcessSXP",
                                       "ResizeSXP",
                                       "RunSXP",
                                       "SXP_GetVar",
                                       "SXP_Refresh",
                                       "SXP_SetVar",
                                       "SXP_StepBack",
                                       "SXP_StepForw",
                                       "SendRecBuffer",
                                       "SetAccessKey",
                                       "StartDownloadInternetFile"};
  // Sorted by bytes like the result of ExportedNames, so the list above may be in any order.
  // "SXP_SetVar" comes before "SendRecBuffer", since 'X' is less than 'e'.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ExportedNames(platform::process::OwnFolder() / "sxpbrowser.dll"), expected);
}

// On ELF systems an exported symbol may be bound to a copy in another loaded library. Keeping
// these names internal keeps each library on its own code and state.
TEST(SharedLibraries, NoneExportsTheStandardLibraryOrThePlatformLayer) {
  if (!fs::exists("/usr/bin/nm")) GTEST_SKIP() << "nm (binutils) is not installed";
  const fs::path bin = platform::process::OwnFolder();
  for (const char* file : {"sxpbrowser.dll", "TW_Server.DLL", "QD_Server.DLL", "menuplug.dll",
                           "Parlei.dll", "unrar.dll", "Upload.dll", "libengine_host.so"}) {
    for (const std::string& name : ExportedNames(bin / file)) {
      // `rfind(prefix, 0) == 0` means "starts with". In mangled names _ZNSt and _ZNKSt are members
      // within std, the K marking const ones, _ZSt is a function directly in std, and _ZZNSt is
      // something local to a std function. The digit in _ZN8platform is the length of the name
      // after it.
      const bool inner = name.rfind("_ZNSt", 0) == 0 || name.rfind("_ZNKSt", 0) == 0 ||
                         name.rfind("_ZSt", 0) == 0 || name.rfind("_ZZNSt", 0) == 0 ||
                         name.rfind("_ZN8platform", 0) == 0 || name.rfind("_ZN9__gnu_cxx", 0) == 0;
      EXPECT_FALSE(inner) << file << " exports " << name;
    }
  }
}

TEST(BrowserLibrary, LoadsAndUnloadsTwiceThroughTheHostLoader) {
  // Declared before `here`, so the folder outlives the object that makes it the current one.
  TempDir game;
  platform::testing::ScopedCurrentDir here(game.path());
  ScopedEnv root("CASTELLAN_ROOT", (game / "root").string());
  // This test is the host: its services stay loaded while the library comes and goes.
  engine_host::ResetScreen();
  platform::dynlib::Loader& loader = platform::dynlib::HostLoader();
  const fs::path file = platform::process::OwnFolder() / "sxpbrowser.dll";
  // The second round shows that the library can start again in a process that has already unloaded
  // it.
  for (int round = 0; round < 2; ++round) {
    auto module = loader.Load("sxpbrowser.dll");
    ASSERT_TRUE(module.ok()) << module.error();
    auto init = reinterpret_cast<void (*)()>(loader.Find(*module, "InitSXP"));
    ASSERT_NE(init, nullptr);
    init();
    // `init` points into the library and must not be used after this. RTLD_NOLOAD below loads
    // nothing: it gives a handle only if the library is still in the process, so null means it has
    // really gone.
    loader.Free(*module);
    // Nothing else holds it: the library is gone from the process.
    EXPECT_EQ(::dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "round " << round;
  }
}

}  // namespace
