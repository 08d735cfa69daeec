// Archives from RarWriter must read back through "unrar.dll" byte for byte.
#include "samples/rar_writer/rar_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "outside/unrar/unrar.h"
#include "platform/dynlib.h"
#include "platform/process.h"
#include "platform/testing.h"

namespace samples {
namespace {

namespace fs = std::filesystem;
using platform::testing::ReadBytes;
using platform::testing::ScopedEnv;
using platform::testing::TempDir;
using platform::testing::WriteBytes;

// Lists and extracts `archive` (Windows form) into C:\out; returns "name:size:result" lines.
std::vector<std::string> Extract(const std::string& archive) {
  // Static, so the library is loaded once and shared by later calls.
  static platform::dynlib::SystemLoader loader(platform::process::OwnFolder());
  static platform::dynlib::Module module = *loader.Load("unrar.dll");
  auto open = reinterpret_cast<decltype(&RAROpenArchive)>(loader.Find(module, "RAROpenArchive"));
  auto read = reinterpret_cast<decltype(&RARReadHeader)>(loader.Find(module, "RARReadHeader"));
  auto process = reinterpret_cast<decltype(&RARProcessFile)>(loader.Find(module, "RARProcessFile"));
  auto close = reinterpret_cast<decltype(&RARCloseArchive)>(loader.Find(module, "RARCloseArchive"));
  RAROpenArchiveData data{};
  data.ArcName = archive.c_str();
  data.OpenMode = RAR_OM_EXTRACT;
  void* handle = open(&data);
  // Returned as a line, so the caller's comparison fails and shows the reason.
  if (!handle) return {"open failed"};
  std::vector<std::string> lines;
  RARHeaderData header{};
  // A writable array, because RARProcessFile takes a plain char pointer.
  char destination[] = "C:\\out";
  // Any result but success ends the loop, the end of the archive and a damaged header alike.
  // Damage therefore shows up as lines missing from the list.
  while (read(handle, &header) == ERAR_SUCCESS) {
    int result = process(handle, RAR_EXTRACT, destination, nullptr);
    lines.push_back(std::string(header.FileName) + ":" + std::to_string(header.UnpSize) + ":" +
                    std::to_string(result));
  }
  close(handle);
  return lines;
}

TEST(RarWriter, ArchivesReadBackExactlyInBothFormats) {
  for (RarFormat format : {RarFormat::kRar4, RarFormat::kRar5}) {
    SCOPED_TRACE(format == RarFormat::kRar4 ? "RAR 4" : "RAR 5");
    TempDir root;
    ScopedEnv env("CASTELLAN_ROOT", root.path().string());
    fs::path tree = root / "tree";
    std::string binary;
    // The pattern starts 7, 38, 69. As 31 is odd, each run of 256 bytes holds every byte value
    // once, so a changed or shifted byte is noticed.
    for (int i = 0; i < 300000; ++i) binary += static_cast<char>(i * 31 + 7);
    WriteBytes(tree / "Data/a.pak", binary);
    // An empty file has a header but no data, a case Write handles separately.
    WriteBytes(tree / "Data/Maps/empty.map", "");
    WriteBytes(tree / "readme.txt", "hello\r\n");
    WriteBytes(tree / "run.exe", "program");
    // The owner's execute bit makes AddFile store a Unix entry with its mode.
    fs::permissions(tree / "run.exe", fs::perms::owner_exec | fs::perms::group_exec,
                    fs::perm_options::add);
    fs::create_directories(tree / "Saves");
    // Create makes no folders, so the archive's folder must exist first.
    fs::create_directories(root / "drive_c");

    RarOptions options;
    options.format = format;
    auto writer = RarWriter::Create(root / "drive_c/game.rar", options);
    ASSERT_TRUE(writer.ok()) << writer.error();
    ASSERT_TRUE(writer->AddTree(tree, "").ok());
    ASSERT_TRUE(writer->AddBytes("extra\\note.txt", "note").ok());
    ASSERT_TRUE(writer->Finish().ok());

    // Entries come in byte order within each folder, capitals before small letters: "Maps" before
    // "a.pak", "Saves" before "readme.txt". The note is last because it was added after the tree.
    // Names read back with "/" in both formats.
    std::vector<std::string> expected = {"Data:0:0",
                                         "Data/Maps:0:0",
                                         "Data/Maps/empty.map:0:0",
                                         "Data/a.pak:300000:0",
                                         "Saves:0:0",
                                         "readme.txt:7:0",
                                         "run.exe:7:0",
                                         "extra/note.txt:4:0"};
    // Has to run before the checks below, which read the files it extracts.
    EXPECT_EQ(Extract("C:\\game.rar"), expected);
    EXPECT_EQ(ReadBytes(root / "drive_c/out/Data/a.pak"), binary);
    EXPECT_EQ(ReadBytes(root / "drive_c/out/readme.txt"), "hello\r\n");
    EXPECT_EQ(ReadBytes(root / "drive_c/out/extra/note.txt"), "note");
    EXPECT_TRUE(fs::is_directory(root / "drive_c/out/Saves"));
    // Programs keep their execute right; other files get none.
    const auto mode = [&](const char* name) {
      return fs::status(root / "drive_c/out" / name).permissions();
    };
    EXPECT_NE(mode("run.exe") & fs::perms::owner_exec, fs::perms::none);
    EXPECT_EQ(mode("readme.txt") & fs::perms::owner_exec, fs::perms::none);
  }
}

TEST(RarWriter, AFailedRunLeavesNothing) {
  TempDir dir;
  {
    auto writer = RarWriter::Create(dir / "x.rar");
    ASSERT_TRUE(writer.ok());
    // A source that cannot be read fails before anything is written for it.
    EXPECT_FALSE(writer->AddFile("missing", dir / "missing").ok());
    // What the format cannot hold is refused.
    EXPECT_FALSE(writer->AddHardLink("hard", "x").ok());
    EXPECT_FALSE(writer->AddCopyOf("copy", "x").ok());
  }  // dropped without Finish
  {
    RarOptions set;
    // Each volume has room for 38 bytes of "big", so the 1000 bytes take 27 volumes: 26 full ones
    // and a last one with 12 bytes.
    set.volume_size = 100;
    // Volume numbers start at 0 and part names at 1: volume_name(1) gives "v.part2.rar", following
    // the "v.part1.rar" passed to Create.
    set.volume_name = [&](int n) { return dir / ("v.part" + std::to_string(n + 1) + ".rar"); };
    auto writer = RarWriter::Create(dir / "v.part1.rar", set);
    ASSERT_TRUE(writer.ok());
    ASSERT_TRUE(writer->AddBytes("big", std::string(1000, 'b')).ok());
  }  // a set of several volumes, dropped without Finish
  // Neither temporary files nor finished archives may remain from the two writers above.
  EXPECT_TRUE(fs::is_empty(dir.path()));
  // The temporary file cannot be created in a folder that does not exist.
  EXPECT_FALSE(RarWriter::Create(dir / "no/such/folder/x.rar").ok());
  RarOptions rar5_set;
  rar5_set.format = RarFormat::kRar5;
  rar5_set.volume_size = 100;
  rar5_set.volume_name = [&](int n) { return dir / std::to_string(n); };
  // Volumes are refused for RAR 5 before a file is opened, so the folder is still empty below.
  EXPECT_FALSE(RarWriter::Create(dir / "x.rar", rar5_set).ok());
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

}  // namespace
}  // namespace samples
