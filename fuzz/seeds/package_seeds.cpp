// Seeds of the archive and package readers:
//   fuzz_unrar_archive/       RAR 4 and RAR 5 archives by the project's writer: files in
//                             folders, a folder entry, links and copies
//   fuzz_update_package/      update packages in the target's two forms (byte 0 even: entries
//                             to pack; odd: a packed package): files, a ".path" pair and the
//                             updater
//   fuzz_engine_host_formats/ a sprite package and packed blocks (of text and of a package)
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/seeds/seed_files.h"
#include "host/engine.h"
#include "host/heap.h"
#include "outside/engine_host/gp_format.h"
#include "samples/rar_writer/rar_writer.h"

namespace fuzz_seeds {
namespace {

namespace fs = std::filesystem;

std::string Packed(SeedFiles& seeds, std::string_view bytes) {
  unsigned char* block = nullptr;
  int size = 0;
  if (!CompressData(&block, &size, reinterpret_cast<const unsigned char*>(bytes.data()),
                    static_cast<int>(bytes.size()))) {
    seeds.Fail("CompressData failed");
    return {};
  }
  std::string packed(reinterpret_cast<char*>(block), static_cast<std::size_t>(size));
  _ExFree(block);
  return packed;
}

// One entry of an update package: "<path> <size>" padded with NUL bytes to 128, then the bytes.
std::string Entry(std::string_view path, std::string_view bytes) {
  std::string header = std::string(path) + " " + std::to_string(bytes.size());
  header.resize(128, '\0');
  return header + std::string(bytes);
}

// Files in folders, a folder entry and, as each format can hold them, links and copies.
void WriteArchive(SeedFiles& seeds, const char* name, samples::RarFormat format, bool links) {
  auto writer = samples::RarWriter::Create(seeds.Folder("fuzz_unrar_archive") / name,
                                           samples::RarOptions{.format = format});
  if (!writer) return seeds.Fail(writer.error());
  platform::Status added = writer->AddFolder("Data");
  if (added) added = writer->AddBytes("Data\\a.txt", "A text file.\r\n");
  if (added) added = writer->AddFolder("Data\\Sub");
  if (added) added = writer->AddBytes("Data\\Sub\\b.bin", std::string("\x00\x01\x02\xff", 4));
  if (added) added = writer->AddBytes("readme.txt", "");
  if (added && links) added = writer->AddLink("Data\\link", "a.txt");
  if (added && links && format == samples::RarFormat::kRar5) {
    added = writer->AddHardLink("Data\\hard.txt", "Data\\a.txt");
    if (added) added = writer->AddCopyOf("Data\\copy.txt", "Data\\a.txt");
  }
  if (added) added = writer->Finish();
  if (!added) seeds.Fail(std::string(name) + ": " + added.error());
}

std::vector<engine_host::gp::Frame> Frames() {
  std::vector<engine_host::gp::Frame> frames;
  for (int side : {1, 3, 4}) {
    engine_host::gp::Frame frame{side, side + 1, {}};
    for (int i = 0; i < side * (side + 1); ++i)
      frame.pixels.push_back(static_cast<std::uint16_t>(i * 2021));
    frames.push_back(frame);
  }
  return frames;
}

}  // namespace

void WritePackageSeeds(SeedFiles& seeds) {
  WriteArchive(seeds, "files.rar", samples::RarFormat::kRar4, false);
  WriteArchive(seeds, "files_and_link.rar", samples::RarFormat::kRar4, true);
  WriteArchive(seeds, "rar5_links.rar", samples::RarFormat::kRar5, true);

  constexpr char kUpdate[] = "fuzz_update_package";
  const std::string entries = Entry("Data\\a.txt", "new text\r\n") +
                              Entry("Internet\\pix\\b.gp", std::string("GPK1\x01\x00", 6)) +
                              Entry("Vozizer.exe", "MZ updater");
  seeds.Put(kUpdate, "entries", std::string(1, '\0') + entries);
  seeds.Put(kUpdate, "one_entry", std::string(1, '\0') + Entry("a.txt", "x"));
  seeds.Put(kUpdate, "packed", "\x01" + Packed(seeds, entries));

  constexpr char kHost[] = "fuzz_engine_host_formats";
  const std::string sprites = engine_host::gp::Encode(Frames());
  seeds.Put(kHost, "sprites.gp", sprites);
  seeds.Put(kHost, "packed_sprites", Packed(seeds, sprites));
  seeds.Put(kHost, "packed_text", Packed(seeds, "A packed block of text, text, text and text."));
}

}  // namespace fuzz_seeds
