/*
 * Turns seed bytes into files below the output folder: both forms of Put go through Folder and one
 * atomic write, and whatever goes wrong ends in Fail, which lets the run go on.
 */
#include "fuzz/seeds/seed_files.h"

#include <cstdio>
#include <system_error>

#include "messaging/command_list.h"
#include "platform/files.h"

namespace fuzz_seeds {

std::filesystem::path SeedFiles::Folder(std::string_view target) {
  const std::filesystem::path folder = output_ / target;
  std::error_code error;
  // An existing folder is no error here; after a real failure the path is still returned.
  std::filesystem::create_directories(folder, error);
  if (error) Fail(folder.string() + ": " + error.message());
  return folder;
}

void SeedFiles::Put(std::string_view target, std::string_view name, std::string_view bytes) {
  const std::filesystem::path path = Folder(target) / name;
  auto written = platform::files::WriteFileAtomic(path, bytes);
  if (!written) Fail(written.error());
}

void SeedFiles::Put(std::string_view target, std::string_view name,
                    const std::vector<std::uint8_t>& bytes) {
  // An empty result is reported, yet the empty file is still written.
  if (bytes.empty())
    Fail(std::string(target) + "/" + std::string(name) + ": the writer gave nothing");
  Put(target, name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void SeedFiles::Fail(std::string_view what) {
  // The precision bounds the print, since a string_view need not end in NUL.
  std::fprintf(stderr, "make_fuzz_seeds: %.*s\n", static_cast<int>(what.size()), what.data());
  // Nothing sets this back, so one failure marks the whole run.
  ok_ = false;
}

std::string CommandListBinary(std::string_view text) {
  messaging::CommandList list;
  list.ParseText(std::string(text).c_str());
  // The call without a buffer yields the size to allocate; zero or less gives an empty string.
  const int size = list.WriteBinary(nullptr, 0);
  std::string bytes(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) list.WriteBinary(bytes.data(), size);
  return bytes;
}

}  // namespace fuzz_seeds
