/*
 * Fills an UnrarApi from the RAR library, all or nothing: Resolve looks up one exported name at a
 * time, and the first one missing makes LoadUnrarApi return nullopt, so a caller never gets a
 * table with an empty slot.
 */
#include "installer/install/unpacker.h"
#include "platform/dynlib.h"

namespace installer::install {

namespace {

template <class Fn>
bool Resolve(platform::dynlib::Loader& loader, platform::dynlib::Module module, const char* name,
             Fn& slot) {
  // Fn is deduced from the slot and the cast checks nothing, so each name must be that of the
  // function the slot's type was taken from.
  slot = reinterpret_cast<Fn>(loader.Find(module, name));
  return slot != nullptr;
}

}  // namespace

std::optional<UnrarApi> LoadUnrarApi(const std::filesystem::path& folder) {
  // The module is never freed: its entry points stay valid for the process's life.
  platform::dynlib::SystemLoader loader(folder);
  auto module = loader.Load("unrar.dll");
  if (!module.ok()) return std::nullopt;
  UnrarApi api;
  const bool all = Resolve(loader, *module, "RAROpenArchive", api.open) &&
                   Resolve(loader, *module, "RARCloseArchive", api.close) &&
                   Resolve(loader, *module, "RARReadHeader", api.read_header) &&
                   Resolve(loader, *module, "RARProcessFile", api.process_file) &&
                   Resolve(loader, *module, "RARSetChangeVolProc", api.set_change_vol_proc) &&
                   Resolve(loader, *module, "RARSetProcessDataProc", api.set_process_data_proc) &&
                   Resolve(loader, *module, "RARSetPassword", api.set_password);
  if (!all) return std::nullopt;
  return api;
}

}  // namespace installer::install
