// Loading libraries by file name at run time, the way the originals used LoadLibraryA /
// GetProcAddress / FreeLibrary.
//
// A library file name ("TW_Server.DLL") is looked up in one folder, the host program's own,
// never the current folder; the name matches without regard to case.
//
// Decorated entry-point names ("?TW_SendRequest@@YAKPADH@Z") cannot be ELF symbols, so our
// libraries export the plain name with C linkage; Find maps a decorated request to it. Callers
// keep building the exact decorated strings, which a recording loader in tests can check.
//
// Callers hold a Loader& so tests can substitute a recording or in-process loader.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/result.h"

// Marks a function as an entry point of one of our shared libraries (everything else is hidden).
#define CASTELLAN_EXPORT extern "C" __attribute__((visibility("default")))

namespace platform::dynlib {

namespace fs = std::filesystem;

using Module = void*;

// "?NAME@@..." -> "NAME"; any other text is returned as it stands.
std::string ExportedName(std::string_view requested);

class Loader {
 public:
  virtual ~Loader() = default;
  // Loads `file_name`; an error when it is missing or does not load.
  virtual Result<Module> Load(std::string_view file_name) = 0;
  // The entry point named `name` (decorated or plain), or null when the library has none.
  virtual void* Find(Module module, std::string_view name) = 0;
  virtual void Free(Module module) = 0;
};

// Loads real shared libraries from `folder`.
class SystemLoader final : public Loader {
 public:
  explicit SystemLoader(fs::path folder);
  Result<Module> Load(std::string_view file_name) override;
  void* Find(Module module, std::string_view name) override;
  void Free(Module module) override;

  const fs::path& folder() const { return folder_; }

 private:
  fs::path folder_;
};

// The process-wide loader of the host program: libraries from the program's own folder. Never
// destroyed, so unload hooks can free libraries through it at any time.
Loader& HostLoader();

// For a library's load and unload hooks. When a host frees a library, its unload hook runs
// before the library's static objects are destroyed; when the process exits (std::exit, or a
// return from main with the library still loaded), every static object of every library is
// destroyed first. So the load hook calls WatchForProcessExit, and the unload hook touches the
// library's state only while ProcessExiting() is false: otherwise the process takes everything
// back itself. Each library linking this module has its own watch.
void WatchForProcessExit();
bool ProcessExiting();

}  // namespace platform::dynlib
