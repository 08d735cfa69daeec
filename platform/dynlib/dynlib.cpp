#include "platform/dynlib.h"

#include <dlfcn.h>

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

Loader& HostLoader() {
  static SystemLoader loader(process::OwnFolder());
  return loader;
}

}  // namespace platform::dynlib
