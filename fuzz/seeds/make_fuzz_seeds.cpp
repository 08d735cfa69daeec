// Writes the seed inputs of the fuzz targets, one folder per target, from the sample data and
// the project's own writers (see each family's file for what it makes).
// Usage: make_fuzz_seeds OUTPUT-FOLDER STRINGS-TXT SERVICE-PAGES-FOLDER PAGE...
#include <cstdio>
#include <filesystem>
#include <vector>

#include "fuzz/seeds/seed_files.h"

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr,
                 "usage: make_fuzz_seeds OUTPUT-FOLDER STRINGS-TXT SERVICE-PAGES-FOLDER PAGE...\n");
    return 2;
  }
  // Absolute, since some writers work by names relative to the current folder.
  fuzz_seeds::SeedFiles seeds(std::filesystem::absolute(argv[1]));
  const std::filesystem::path strings = std::filesystem::absolute(argv[2]);
  const std::filesystem::path service_pages = std::filesystem::absolute(argv[3]);
  std::vector<std::filesystem::path> pages;
  for (int i = 4; i < argc; ++i) pages.push_back(std::filesystem::absolute(argv[i]));
  fuzz_seeds::WriteNetworkSeeds(seeds, pages);
  fuzz_seeds::WriteAnswerSeeds(seeds, service_pages);
  fuzz_seeds::WritePictureSeeds(seeds);
  fuzz_seeds::WriteSoundSeeds(seeds);
  fuzz_seeds::WritePackageSeeds(seeds);
  fuzz_seeds::WriteTextSeeds(seeds, strings, pages);
  return seeds.ok() ? 0 : 1;
}
