// A game folder of its own for the tests that run the real programs: the engine and its
// libraries copied in, so that the game folder is the programs' own folder (where TW_Server.DLL
// looks for Internet\vrimc.ini).
#pragma once

#include <filesystem>

namespace sxpbrowser::testing {

// The engine and every library it loads.
inline void CopyGame(const std::filesystem::path& from, const std::filesystem::path& to) {
  namespace fs = std::filesystem;
  for (const char* name : {"engine.exe", "sxpbrowser.dll", "TW_Server.DLL", "Parlei.dll"})
    fs::copy_file(from / name, to / name);
  for (const auto& entry : fs::directory_iterator(from))
    if (entry.path().extension() == ".so")
      fs::copy_file(entry.path(), to / entry.path().filename());
}

// The engine's sprites too, where the build has them.
inline void CopyGameWithSprites(const std::filesystem::path& from,
                                const std::filesystem::path& to) {
  namespace fs = std::filesystem;
  CopyGame(from, to);
  for (const char* folder : {"Interface", "Internet/pix"}) {
    if (!fs::exists(from / folder)) continue;
    fs::create_directories(to / folder);
    fs::copy(from / folder, to / folder, fs::copy_options::recursive);
  }
}

}  // namespace sxpbrowser::testing
