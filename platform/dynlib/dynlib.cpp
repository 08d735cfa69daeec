#include "platform/dynlib.h"

#include <dlfcn.h>

#include <cstdlib>
#include <new>

#include "platform/paths.h"
#include "platform/process.h"

namespace platform::dynlib {

std::string ExportedName(std::string_view requested) {
  if (requested.size() > 1 && requested[0] == '?') {
    size_t end = requested.find("@@");
    if (end != std::string_view::npos) return std::string(requested.substr(1, end - 1));
  }
  return std::string(requested);
}

SystemLoader::SystemLoader(fs::path folder) : folder_(std::move(folder)) {}

Result<Module> SystemLoader::Load(std::string_view file_name) {
  std::optional<fs::path> path = paths::ResolveInside(folder_, file_name);
  if (!path || !fs::exists(*path))
    return Error{"library " + std::string(file_name) + " not found in " + folder_.string()};
  Module module = ::dlopen(path->c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) return Error{"cannot load " + path->string() + ": " + ::dlerror()};
  return module;
}

void* SystemLoader::Find(Module module, std::string_view name) {
  if (!module) return nullptr;
  return ::dlsym(module, ExportedName(name).c_str());
}

void SystemLoader::Free(Module module) {
  if (module) ::dlclose(module);
}

namespace {

// Trivially destructible, so it stays valid for the unload hook whatever the exit order.
bool g_process_exiting = false;

void MarkProcessExiting() {
  g_process_exiting = true;
}

// Keeps no state, so it can be built in static storage and never destroyed: a library's unload
// hook that runs during process exit, after every static destructor, still frees through it.
class HostFolderLoader final : public Loader {
 public:
  Result<Module> Load(std::string_view file_name) override {
    return SystemLoader(process::OwnFolder()).Load(file_name);
  }
  void* Find(Module module, std::string_view name) override {
    return module ? ::dlsym(module, ExportedName(name).c_str()) : nullptr;
  }
  void Free(Module module) override {
    if (module) ::dlclose(module);
  }
};

}  // namespace

Loader& HostLoader() {
  alignas(HostFolderLoader) static unsigned char storage[sizeof(HostFolderLoader)];
  static Loader* const loader = new (storage) HostFolderLoader;
  return *loader;
}

void WatchForProcessExit() {
  // Inside a library this registers with the library's own handle: at process exit it runs
  // before any unload hook, and when the library is freed it runs after the unload hook.
  static const bool watching = std::atexit(MarkProcessExiting) == 0;
  static_cast<void>(watching);
}

bool ProcessExiting() {
  return g_process_exiting;
}

}  // namespace platform::dynlib
