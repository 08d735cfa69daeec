// launcher: starts the game's engine unless the engine's window is already open, so a shortcut
// never starts a second engine. The engine runs in the "Data" folder of the folder the launcher
// was started in (a shortcut's start folder), or in that folder itself when it has no "Data";
// the engine keeps to its own folder when that is neither its own folder nor its "Data"
// (host/game_folder.h). It has no window, reads no arguments, reports nothing and always ends
// with exit code 0.
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <system_error>

#include "platform/paths.h"
#include "platform/process.h"
#include "platform/windows.h"

namespace launcher {
namespace {

namespace fs = std::filesystem;

constexpr char kEngineClass[] = "Olm_KERNEL";
constexpr char kEngineTitle[] = "Tarnwell engine";
constexpr char kDataFolder[] =
    "Data\\";  // the engine's current folder, where it is looked for next
constexpr char kEngineProgram[] = "engine.exe";

// The engine by its bare name, found the way the system's program search found it: the
// launcher's own folder first, then the current folder. Never the PATH.
std::optional<fs::path> FindEngine() {
  std::error_code ec;
  fs::path current = fs::current_path(ec);
  for (const fs::path& folder : {platform::process::OwnFolder(), current}) {
    if (folder.empty()) continue;
    auto candidate = platform::paths::ResolveInside(folder, kEngineProgram);
    if (candidate && fs::is_regular_file(*candidate, ec)) return candidate;
  }
  return std::nullopt;
}

void Run() {
  if (platform::windows::FindWindow(kEngineClass, kEngineTitle)) return;
  // A missing data folder leaves the current folder as it is; the engine is still tried.
  std::error_code ec;
  fs::current_path(platform::paths::ToHostPath(kDataFolder), ec);
  auto engine = FindEngine();
  if (!engine) return;
  // The engine outlives the launcher: it gets a session of its own and is not waited for, and
  // inherits the current folder. A start that fails is not reported.
  platform::process::StartOptions options;
  options.new_session = true;
  static_cast<void>(platform::process::Start(*engine, {}, options));
}

}  // namespace
}  // namespace launcher

int main() {
  launcher::Run();
  return 0;
}
