// The header walk that vouches for each entry's data: the entries it lists for archives of
// every shape, and what it makes of damaged ones.
#include "outside/unrar/rar_headers.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/testing.h"
#include "samples/rar_writer/rar_writer.h"

namespace {

namespace fs = std::filesystem;

// What a walk over the volumes `names` (under `dir`) found, in one line per entry:
// "f" or "d", the size, "crc" when it has one, then "encrypted", "link=<kind>:<target>",
// "cut-off".
std::vector<std::string> Walk(const fs::path& dir, const std::vector<std::string>& names) {
  std::vector<std::string> volumes;
  for (const std::string& name : names) volumes.push_back((dir / name).string());
  const unrar::ArchiveCheck check = unrar::ReadEntryChecks(volumes);
  std::vector<std::string> lines;
  for (const unrar::EntryCheck& entry : check.entries) {
    std::string line = entry.folder ? "d" : "f";
    // An entry whose size the headers do not give shows " ?" in place of a number, so an unknown
    // size cannot pass for a size of 0.
    line += entry.size_known ? " " + std::to_string(entry.size) : " ?";
    if (entry.has_crc) line += " crc";
    if (entry.encrypted) line += " encrypted";
    if (entry.link) line += " link=" + std::to_string(entry.link) + ":" + entry.link_target;
    if (entry.cut_off) line += " cut-off";
    lines.push_back(line);
  }
  // What holds for the archive as a whole comes after the entries, so a caller can look for it
  // with back(), as the last check of the first test does.
  if (check.headers_encrypted) lines.push_back("headers encrypted");
  if (check.volume_missing) lines.push_back("volume missing");
  return lines;
}

TEST(RarHeaders, ListsOneRecordPerEntryWithWhatTheLibraryDoesNotSay) {
  platform::testing::TempDir dir;
  using samples::RarFormat;
  using samples::RarOptions;
  auto write = [&](const char* name, RarOptions options, auto&& fill) {
    auto writer = samples::RarWriter::Create(dir / name, std::move(options));
    ASSERT_TRUE(writer.ok()) << writer.error();
    fill(*writer);
    ASSERT_TRUE(writer->Finish().ok());
  };
  // Both formats share these entries, so the expected lines differ only where the formats do: RAR4
  // keeps a link's target as its data, so "sym" counts 9 bytes ("dir/a.txt") with a CRC, while
  // RAR5 keeps it in the header and the entry shows size 0 and link kind 1.
  auto entries = [](samples::RarWriter& w) {
    ASSERT_TRUE(w.AddFolder("dir").ok());
    ASSERT_TRUE(w.AddBytes("dir/a.txt", "abc").ok());
    ASSERT_TRUE(w.AddLink("sym", "dir/a.txt").ok());
    ASSERT_TRUE(w.AddEncrypted("secret", "xyz").ok());
  };
  write("four.rar", {}, entries);
  RarOptions rar5;
  rar5.format = RarFormat::kRar5;
  write("five.rar", rar5, [&](samples::RarWriter& w) {
    entries(w);
    ASSERT_TRUE(w.AddHardLink("hard", "dir/a.txt").ok());
    ASSERT_TRUE(w.AddCopyOf("copy", "\xF0\x9F\x98\x80/a.txt").ok());
  });
  RarOptions locked = rar5;
  locked.encrypted_headers = true;
  write("locked.rar", locked, [](samples::RarWriter&) {});
  RarOptions set;
  set.volume_size = 600;
  // The writer counts volumes from 0 and the names count from 1: n = 0 gives v.part1.rar, the very
  // name passed to write below.
  set.volume_name = [&](int n) { return dir / ("v.part" + std::to_string(n + 1) + ".rar"); };
  write("v.part1.rar", set, [](samples::RarWriter& w) {
    ASSERT_TRUE(w.AddBytes("a", "small").ok());
    ASSERT_TRUE(w.AddBytes("b", std::string(1500, 'b')).ok());
  });
  // The 1500 bytes of "b" at 600 a volume must make exactly three volumes; with fewer or more, the
  // cases that leave out the last ones would test something else.
  ASSERT_TRUE(fs::exists(dir / "v.part3.rar"));
  ASSERT_FALSE(fs::exists(dir / "v.part4.rar"));

  struct Case {
    std::vector<std::string> volumes;
    std::vector<std::string> lines;
  };
  // An entry cut off by a missing volume keeps its full size of 1500 but shows no crc, whereas
  // with all three volumes it shows one.
  const std::vector<Case> cases = {
      {{"four.rar"}, {"d 0", "f 3 crc", "f 9 crc", "f 3 crc encrypted"}},
      {{"five.rar"},
       {"d 0", "f 3 crc", "f 0 link=1:dir/a.txt", "f 3 crc encrypted", "f 0 link=4:dir/a.txt",
        "f 0 link=5:\xF0\x9F\x98\x80/a.txt"}},
      {{"locked.rar"}, {"headers encrypted"}},
      // Parts of a split file fold into one record.
      {{"v.part1.rar", "v.part2.rar", "v.part3.rar"}, {"f 5 crc", "f 1500 crc"}},
      {{"v.part1.rar", "v.part2.rar"}, {"f 5 crc", "f 1500 cut-off", "volume missing"}},
      {{"v.part1.rar"}, {"f 5 crc", "f 1500 cut-off", "volume missing"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.volumes.back());
    EXPECT_EQ(Walk(dir.path(), c.volumes), c.lines);
  }

  // Real archives, where this machine has them.
  const fs::path rar = fs::path(CASTELLAN_FIXTURES) / "rar";
  if (!fs::exists(rar / "rar4-basic.rar")) return;
  auto parts = [&](const char* stem, int count) {
    std::vector<std::string> names;
    for (int n = 1; n <= count; ++n)
      names.push_back(std::string(stem) + ".part" + std::to_string(n) + ".rar");
    return names;
  };
  const std::vector<std::pair<std::vector<std::string>, size_t>> real = {
      {{"rar4-basic.rar"}, 6},  // 3 files and a link; 2 folders
      {{"rar4-path-traversal.rar"}, 5},  {{"rar5-basic.rar"}, 8},
      {parts("rar4-multivolume", 6), 2}, {parts("rar5-multivolume", 3), 2},
  };
  for (const auto& [volumes, count] : real) {
    SCOPED_TRACE(volumes.front());
    const std::vector<std::string> lines = Walk(rar, volumes);
    EXPECT_EQ(lines.size(), count);
    for (const std::string& line : lines) EXPECT_EQ(line.find("missing"), std::string::npos);
  }
  EXPECT_NE(Walk(rar, {"rar5-hardlink.rar"}).back().find(" link=4"), std::string::npos);
  EXPECT_EQ(Walk(rar, parts("rar5-multivolume", 2)).back(), "volume missing");
}

TEST(RarHeaders, DamageEndsTheWalkAndNothingPastItIsVouchedFor) {
  // The lengths are given because both signatures end in a zero byte, which the constructor from a
  // plain C string would take for the end and drop.
  const std::string rar4 = std::string("Rar!\x1a\x07\x00", 7);
  const std::string rar5 = std::string("Rar!\x1a\x07\x01\x00", 8);
  struct Case {
    const char* label;
    std::string bytes;
    size_t entries;  // whose headers were read whole before the damage
  };
  // "data area past the end" is the one case with an entry: its header gives its own size as 0x20,
  // and 11 bytes plus 21 zeros make those 32, so the header is whole and only the data it
  // announces is absent.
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
    // Passes the bytes of one archive directly, with no file behind them. Only the count is
    // compared: a header cut short or malformed must not add a record, while one read whole does,
    // even if its data is not there.
    EXPECT_EQ(unrar::ReadEntryChecks(c.bytes).entries.size(), c.entries);
  }
}

}  // namespace
