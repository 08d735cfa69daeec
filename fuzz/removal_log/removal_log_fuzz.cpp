// An install.log and a delete list of any bytes through the removal passes, inside a temporary
// fake root that holds a game (whatever the log names inside its folder is made first) and the
// things that must survive: another program's files, group and Startup entry, the Startup
// folder, other desktop shortcuts, and links from the game folder to them. Any change to those
// aborts.
//
// Input: install.log's bytes, then a NUL byte, then the delete list (the DEL_FILE_NAME values,
// one a line). Seeds in seeds/ are the sample game's own.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "installer/removal/removal.h"
#include "platform/paths.h"

namespace {

namespace fs = std::filesystem;

constexpr char kGame[] = "C:\\Program Files\\Castellan";
constexpr size_t kMaxEntries = 64;  // entries made on disk before the passes
constexpr size_t kMaxLine = 259;    // as the uninstaller reads install.log

fs::path g_root;

void Write(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// Everything that must outlive the passes, with its content (links by their target).
std::map<std::string, std::string> Sentinels() {
  std::map<std::string, std::string> listing;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(g_root, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const std::string relative = it->path().lexically_relative(g_root).string();
    if (relative.find("Castellan") != std::string::npos) continue;  // the game's own
    std::string what =
        it->is_symlink() ? "-> " + fs::read_symlink(it->path()).string()
        : it->is_directory()
            ? "<folder>"
            : std::string(std::istreambuf_iterator<char>(std::ifstream(it->path()).rdbuf()), {});
    listing[relative] = what;
  }
  return listing;
}

std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::istringstream in(bytes);
  for (std::string line; std::getline(in, line);) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    if (line.size() <= kMaxLine) lines.push_back(line);
  }
  return lines;
}

// A fresh root: the user's folders with another program's things and the game's own shortcuts,
// the game folder with links that lead out of it.
void MakeWorld() {
  std::error_code ec;
  fs::remove_all(g_root, ec);
  const fs::path c = g_root / "drive_c";
  const fs::path user = c / "Users/Player";
  Write(c / "Games/Other/keep.txt", "other");
  Write(c / "Windows/win.ini", "system");
  Write(user / "Start Menu/Programs/OtherApp/OtherApp.lnk", "other");
  Write(user / "Start Menu/Programs/OtherApp/Tools/Tool.lnk", "other");
  Write(user / "Start Menu/Programs/Startup/OtherApp.lnk", "other");
  Write(user / "Start Menu/Programs/Loose.lnk", "other");
  Write(user / "Desktop/OtherApp.lnk", "other");
  Write(user / "Desktop/notes.txt", "other");
  Write(user / "Start Menu/Programs/Castellan/Castellan.lnk", "own");
  Write(user / "Desktop/Castellan.lnk", "own");
  const fs::path game = c / "Program Files/Castellan";
  Write(game / "launcher", "game");
  fs::create_directory_symlink(c / "Games/Other", game / "other", ec);
  fs::create_directory_symlink(user / "Start Menu/Programs/Startup", game / "startup", ec);
}

// What the log names inside the game folder exists, so the passes have work to do.
void MakeEntries(const installer::RemovalScope& scope, const std::vector<std::string>& entries) {
  std::error_code ec;
  size_t made = 0;
  for (const std::string& entry : entries) {
    if (made == kMaxEntries) break;
    const std::string path = scope.Resolve(entry);
    if (!scope.Allows(path) || path.rfind(kGame, 0) != 0) continue;
    const fs::path host = platform::paths::AnsiToHostPath(path);
    if (fs::is_symlink(fs::symlink_status(host, ec))) continue;
    if (!entry.empty() && (entry.back() == '\\' || entry.back() == '/')) {
      fs::create_directories(host, ec);
    } else {
      fs::create_directories(host.parent_path(), ec);
      if (!ec && !fs::exists(host, ec)) std::ofstream(host) << "installed";
    }
    ++made;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_root = fs::temp_directory_path() / ("castellan-fuzz-removal-" + std::to_string(::getpid()));
  std::atexit([] {
    std::error_code ec;
    fs::remove_all(g_root, ec);
  });
  ::setenv("CASTELLAN_ROOT", g_root.c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\0');
  const std::vector<std::string> log = Lines(input.substr(0, split));
  const std::vector<std::string> deletes =
      split == std::string::npos ? std::vector<std::string>{} : Lines(input.substr(split + 1));

  MakeWorld();
  const installer::RemovalScope scope(kGame, {"Castellan", {"Castellan"}});
  MakeEntries(scope, log);
  const auto before = Sentinels();
  installer::RemoveListedPaths(scope, log);
  for (const std::string& entry : deletes) {
    if (entry.empty()) continue;
    installer::DeleteFileOrTree(scope, scope.Resolve(entry));
  }
  if (Sentinels() != before) {
    std::fprintf(stderr, "removal_log: something outside the game changed\n");
    std::abort();
  }
  return 0;
}
