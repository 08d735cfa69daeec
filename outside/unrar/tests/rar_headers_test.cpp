// The header walk that vouches for each entry's data: the entries it lists for real archives,
// and what it makes of damaged ones.
#include "outside/unrar/rar_headers.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/testing.h"

namespace {

namespace fs = std::filesystem;

TEST(RarHeaders, ListsOneRecordPerEntryOfRealArchives) {
  const fs::path rar = fs::path(CASTELLAN_FIXTURES) / "rar";
  if (!fs::exists(rar / "rar4-basic.rar")) GTEST_SKIP() << "no RAR fixtures at " << rar;
  auto set = [&](const char* stem, int parts) {
    std::vector<std::string> volumes;
    for (int n = 1; n <= parts; ++n)
      volumes.push_back(
          (rar / (std::string(stem) + ".part" + std::to_string(n) + ".rar")).string());
    return volumes;
  };
  struct Case {
    std::vector<std::string> volumes;
    size_t entries;
    size_t with_crc;
  };
  const std::vector<Case> cases = {
      {{(rar / "rar4-basic.rar").string()}, 6, 4},  // 3 files and a link; 2 folders
      {{(rar / "rar4-path-traversal.rar").string()}, 5, 5},
      {{(rar / "rar5-basic.rar").string()}, 8, 7},
      {set("rar4-multivolume", 6), 2, 2},  // parts of a split file fold into one record
      {set("rar5-multivolume", 3), 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.volumes.front());
    const auto checks = unrar::ReadEntryChecks(c.volumes);
    EXPECT_EQ(checks.size(), c.entries);
    size_t with_crc = 0;
    for (const auto& check : checks) with_crc += check.has_crc;
    EXPECT_EQ(with_crc, c.with_crc);
  }
}

TEST(RarHeaders, DamageEndsTheWalkAndNothingPastItIsVouchedFor) {
  const std::string rar4 = std::string("Rar!\x1a\x07\x00", 7);
  const std::string rar5 = std::string("Rar!\x1a\x07\x01\x00", 8);
  struct Case {
    const char* label;
    std::string bytes;
    size_t entries;  // whose headers were read whole before the damage
  };
  const std::vector<Case> cases = {
      {"empty", "", 0},
      {"not an archive", "PK\x03\x04 something else", 0},
      {"signature alone", rar4, 0},
      {"rar4 header cut short", rar4 + std::string("\x00\x00\x74\x00\x80\x20", 6), 0},
      {"rar4 header size below its fields", rar4 + std::string("\x00\x00\x73\x00\x00\x03\x00", 7),
       0},
      {"rar4 data area past the end",
       rar4 + std::string("\x00\x00\x74\x00\x80\x20\x00\xff\xff\xff\xff", 11) +
           std::string(21, '\0'),
       1},
      {"rar5 endless number", rar5 + std::string(4, '\0') + std::string(12, '\xff'), 0},
      {"rar5 header past the end", rar5 + std::string(4, '\0') + "\x7f", 0},
      {"rar5 encrypted headers", rar5 + std::string(4, '\0') + std::string("\x02\x04\x00", 3), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(unrar::ReadEntryChecks(c.bytes).size(), c.entries);
  }
}

}  // namespace
