// Drives "unrar.dll" the way the installer does: loaded by file name, entry points bound by
// name, output under a fake root. Every test makes its archives with the project's own writer;
// the shared real-world archives add cases where this machine has them.
#include "outside/unrar/unrar.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sodium.h>
#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/dynlib.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/testing.h"
#include "samples/rar_writer/rar_writer.h"

namespace {

namespace fs = std::filesystem;
using platform::testing::ReadBytes;
using platform::testing::ScopedEnv;
using platform::testing::TempDir;

// The library's entry points as typed pointers. decltype takes each signature from unrar.h, so the
// compiler checks the calls made through them even though the functions are found by name at run
// time.
struct Unrar {
  decltype(&RAROpenArchive) open;
  decltype(&RARCloseArchive) close;
  decltype(&RARReadHeader) read_header;
  decltype(&RARProcessFile) process;
  decltype(&RARSetProcessDataProc) set_progress;
};

Unrar Bind() {
  // Loader and module are static, so the library is loaded once, on the first call, and the
  // pointers handed out stay good for later tests; each call only looks the names up again.
  static platform::dynlib::SystemLoader loader(platform::process::OwnFolder());
  static platform::dynlib::Module module = [] {
    auto loaded = loader.Load("unrar.dll");
    if (!loaded) ADD_FAILURE() << loaded.error();
    return loaded ? *loaded : nullptr;
  }();
  return {reinterpret_cast<decltype(&RAROpenArchive)>(loader.Find(module, "RAROpenArchive")),
          reinterpret_cast<decltype(&RARCloseArchive)>(loader.Find(module, "RARCloseArchive")),
          reinterpret_cast<decltype(&RARReadHeader)>(loader.Find(module, "RARReadHeader")),
          reinterpret_cast<decltype(&RARProcessFile)>(loader.Find(module, "RARProcessFile")),
          reinterpret_cast<decltype(&RARSetProcessDataProc)>(
              loader.Find(module, "RARSetProcessDataProc"))};
}

// Opens the archive at the Windows path `name` for extraction; null when the library refuses it.
void* OpenForExtract(const Unrar& unrar, const char* name) {
  RAROpenArchiveData data{};
  data.ArcName = name;
  data.OpenMode = RAR_OM_EXTRACT;
  return unrar.open(&data);
}

std::string Sha256(const std::string& bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char byte : digest) {
    // High half first, so a byte 0x3a becomes "3a" and the result compares with digests written in
    // lower case.
    hex += kHex[byte >> 4];
    hex += kHex[byte & 15];
  }
  return hex;
}

// The digest of LibarchiveAddingTest.html in the shared archives; the single-volume and the
// multi-volume RAR4 archive are both checked against it.
constexpr char kHtmlSha[] = "ee16390e87152d7dec632ae2b37566da6135966e46b5166e6f40a1c827fa61ad";

using Results = std::vector<std::pair<std::string, int>>;

// One entry for the writer.
struct Item {
  enum Kind { kFile, kFolder, kLink, kHardLink, kCopy, kEncrypted };
  Kind kind;
  std::string name;
  std::string bytes;  // a file's bytes, or a link's target
};

// Makes bytes that differ from one stretch to the next, so a block lost, doubled or out of place
// changes the content. i * 131 alone would repeat after 256 bytes; i / 251 shifts it: byte 0 is 0,
// byte 1 is 131, and byte 256 is 1 instead of 0 again.
std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 131 + i / 251);
  return bytes;
}

// Gives each test a root folder of its own in which C: is drive_c. A test builds archives with
// Make, Rar5 or MakeSet under C:\work, unpacks them through the loaded library with ExtractAll,
// and then looks at the files on the host through Dest.
class UnrarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_ / "drive_c/work");
    // The shared archives are read in place: the fake root's drive D: is a link to them.
    const fs::path shared = fs::path(CASTELLAN_FIXTURES) / "rar";
    // rar4-basic.rar stands for the whole shared collection: without it no drive D: is made, and
    // Shared then returns nothing for any name.
    if (fs::exists(shared / "rar4-basic.rar"))
      fs::create_directory_symlink(shared, root_ / "drive_d");
  }

  // The shared archive `name` as "D:\<name>" where this machine has it.
  std::optional<std::string> Shared(const std::string& name) const {
    // Callers test the result and leave out the extra case when it is empty, so a machine without
    // the shared archives still runs the rest.
    if (!fs::exists(root_ / "drive_d" / name)) return std::nullopt;
    return "D:\\" + name;
  }

  // Writes C:\work\<name> with `items`; returns its Windows path.
  std::string Make(const std::string& name, const std::vector<Item>& items,
                   samples::RarOptions options = {}) {
    auto writer = samples::RarWriter::Create(root_ / "drive_c/work" / name, std::move(options));
    // EXPECT rather than ASSERT, as the method returns a value. Without a writer there is nothing
    // to fill, so the caller gets an empty path.
    EXPECT_TRUE(writer.ok()) << writer.error();
    if (!writer.ok()) return {};
    for (const Item& item : items) {
      platform::Status added = platform::Ok();
      switch (item.kind) {
        case Item::kFile:
          added = writer->AddBytes(item.name, item.bytes);
          break;
        case Item::kFolder:
          added = writer->AddFolder(item.name);
          break;
        case Item::kLink:
          added = writer->AddLink(item.name, item.bytes);
          break;
        case Item::kHardLink:
          added = writer->AddHardLink(item.name, item.bytes);
          break;
        case Item::kCopy:
          added = writer->AddCopyOf(item.name, item.bytes);
          break;
        case Item::kEncrypted:
          added = writer->AddEncrypted(item.name, item.bytes);
          break;
      }
      EXPECT_TRUE(added.ok()) << item.name << ": " << added.error();
    }
    EXPECT_TRUE(writer->Finish().ok());
    return "C:\\work\\" + name;
  }

  // Make with default options writes RAR4, so this differs only in the format it sets.
  std::string Rar5(const std::string& name, const std::vector<Item>& items) {
    samples::RarOptions options;
    options.format = samples::RarFormat::kRar5;
    return Make(name, items, options);
  }

  // A RAR4 set of volumes of about 1000 bytes, volume n (from 0) named name_of(n).
  std::string MakeSet(const std::function<std::string(int)>& name_of,
                      const std::vector<Item>& items) {
    samples::RarOptions options;
    options.volume_size = 1000;
    // Takes a copy of name_of, so the callback stays valid wherever the options are moved to.
    // Volumes count from 0, and volume 0 has the name passed to Make, so the returned path is the
    // first volume's.
    options.volume_name = [this, name_of](int n) { return root_ / "drive_c/work" / name_of(n); };
    return Make(name_of(0), items, options);
  }

  // Extracts every entry of `archive` (Windows form) into C:\dest; returns the entry names with
  // their results, and "<end>" with the result of the header read that ended the walk.
  Results ExtractAll(const std::string& archive, int* open_result = nullptr) {
    Unrar unrar = Bind();
    RAROpenArchiveData data{};
    data.ArcName = archive.c_str();
    data.OpenMode = RAR_OM_EXTRACT;
    std::vector<char> comment(0x4000);
    data.CmtBuf = comment.data();
    data.CmtBufSize = static_cast<unsigned>(comment.size());
    void* handle = unrar.open(&data);
    // Copied out before the check of the handle, since the reason matters most when the open has
    // failed.
    if (open_result) *open_result = static_cast<int>(data.OpenResult);
    Results results;
    // A refused archive gives an empty list, without even "<end>", so callers can tell it from an
    // archive with no entries.
    if (!handle) return results;
    RARHeaderData header{};
    // A writable array, since the entry point takes a plain char pointer and a string literal
    // could not be passed.
    char destination[] = "C:\\dest";
    int status = 0;
    // Only the header read ends the loop: an entry that fails to unpack has its code noted and the
    // walk goes on, which is how the tests see good entries after bad ones.
    while ((status = unrar.read_header(handle, &header)) == ERAR_SUCCESS)
      results.emplace_back(header.FileName,
                           unrar.process(handle, RAR_EXTRACT, destination, nullptr));
    // Keeps the code that stopped the walk, so ERAR_END_ARCHIVE, a proper end, stands apart from a
    // walk broken off by ERAR_EOPEN or ERAR_BAD_DATA.
    results.emplace_back("<end>", status);
    unrar.close(handle);
    return results;
  }

  fs::path Dest(const std::string& name) const { return root_ / "drive_c/dest" / name; }

  // Must come before env_, whose initializer uses root_.path(). Members are built in this order
  // and destroyed in reverse, so the folder also outlives env_.
  TempDir root_;
  ScopedEnv env_{"CASTELLAN_ROOT", root_.path().string()};
};

TEST_F(UnrarTest, FilesFoldersAndContainedLinksUnpackInBothFormats) {
  const std::string html = Pattern(20111);
  // "testdir" has its entry after a file inside it, so its folder is already there when the entry
  // comes; "testemptydir" has nothing inside and exists only if its own entry makes it.
  const std::vector<Item> items = {{Item::kFile, "Page.html", html},
                                   {Item::kLink, "testlink", "Page.html"},
                                   {Item::kFile, "testdir/test.txt", "test text document\r\n"},
                                   {Item::kFolder, "testdir", ""},
                                   {Item::kFolder, "testemptydir", ""}};
  const Results expected = {{"Page.html", 0}, {"testlink", 0},     {"testdir/test.txt", 0},
                            {"testdir", 0},   {"testemptydir", 0}, {"<end>", ERAR_END_ARCHIVE}};
  for (const std::string& archive : {Make("basic4.rar", items), Rar5("basic5.rar", items)}) {
    SCOPED_TRACE(archive);
    EXPECT_EQ(ExtractAll(archive), expected);
    EXPECT_EQ(ReadBytes(Dest("Page.html")), html);
    EXPECT_EQ(ReadBytes(Dest("testdir/test.txt")), "test text document\r\n");
    // Reads the link's own text: it must stay as the archive gave it, not turn into a full path.
    EXPECT_EQ(fs::read_symlink(Dest("testlink")), "Page.html");
    EXPECT_TRUE(fs::is_directory(Dest("testemptydir")));
    // Without this the second format could pass on files the first one left.
    fs::remove_all(root_ / "drive_c/dest");
  }
  if (auto shared = Shared("rar4-basic.rar")) {
    const Results real = ExtractAll(*shared);
    ASSERT_EQ(real.size(), 7u);
    // Stops one short of the end, as the last result is ERAR_END_ARCHIVE and not 0.
    for (size_t i = 0; i + 1 < real.size(); ++i) EXPECT_EQ(real[i].second, 0) << real[i].first;
    EXPECT_EQ(Sha256(ReadBytes(Dest("testdir/LibarchiveAddingTest.html"))), kHtmlSha);
    EXPECT_EQ(fs::read_symlink(Dest("testlink")), "LibarchiveAddingTest.html");
  }
}

TEST_F(UnrarTest, VolumeSetsAreFoundWhateverTheCaseOfTheirNames) {
  const std::string big = Pattern(3000);
  const std::vector<Item> items = {{Item::kFile, "a.bin", big}, {Item::kFile, "b.txt", "small"}};
  struct Case {
    const char* label;
    std::function<std::string(int)> name_of;
    std::string open_as;  // the name the caller gives, in a case of its own
  };
  // Two digits, counting from 1: n = 0 gives "01", n = 9 gives "10".
  auto two = [](int n) { return (n + 1 < 10 ? "0" : "") + std::to_string(n + 1); };
  const std::vector<Case> cases = {
      {"lower case", [](int n) { return "set.part" + std::to_string(n + 1) + ".rar"; },
       "set.part1.rar"},
      {"upper case", [two](int n) { return "SET.PART" + two(n) + ".RAR"; }, "SET.PART01.RAR"},
      {"mixed, opened in another case",
       [two](int n) {
         // Volumes alternate: n = 0 is Set.Part01.Rar, n = 1 is SET.part02.RAR, so the name of the
         // next volume cannot be had by copying the spelling of the one before.
         return (n % 2 ? "SET.part" : "Set.Part") + two(n) + (n % 2 ? ".RAR" : ".Rar");
       },
       "set.part01.rar"},
      {"old style, upper case",
       [](int n) { return n == 0 ? std::string("SET.RAR") : "SET.R0" + std::to_string(n - 1); },
       "SET.RAR"},
      {"old style, mixed",
       [](int n) { return n == 0 ? std::string("Set.rar") : "set.R0" + std::to_string(n - 1); },
       "SET.RAR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The cases use names that differ only in case, so volumes left from the one before could be
    // taken for members of this set.
    fs::remove_all(root_ / "drive_c/work");
    fs::create_directories(root_ / "drive_c/work");
    MakeSet(c.name_of, items);
    // With 3000 bytes at about 1000 a volume, the headers push the data into a fourth one, so the
    // next volume has to be found at least three times.
    ASSERT_TRUE(fs::exists(root_ / "drive_c/work" / c.name_of(3))) << "a set of several volumes";
    EXPECT_EQ(ExtractAll("C:\\work\\" + c.open_as),
              (Results{{"a.bin", 0}, {"b.txt", 0}, {"<end>", ERAR_END_ARCHIVE}}));
    EXPECT_EQ(ReadBytes(Dest("a.bin")), big);
    EXPECT_EQ(ReadBytes(Dest("b.txt")), "small");
    fs::remove_all(root_ / "drive_c/dest");
  }
  if (auto rar4 = Shared("rar4-multivolume.part1.rar")) {
    EXPECT_EQ(ExtractAll(*rar4), (Results{{"LibarchiveAddingTest2.html", 0},
                                          {"LibarchiveAddingTest.html", 0},
                                          {"<end>", ERAR_END_ARCHIVE}}));
    EXPECT_EQ(Sha256(ReadBytes(Dest("LibarchiveAddingTest.html"))), kHtmlSha);
  }
  if (auto rar5 = Shared("rar5-multivolume.part1.rar")) {
    const Results results = ExtractAll(*rar5);
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[2], std::make_pair(std::string("<end>"), int{ERAR_END_ARCHIVE}));
    EXPECT_EQ(Sha256(ReadBytes(Dest("vols/bigfile.txt"))),
              "57613b4a0d18b31472c9abe90780dcaf834f4edf48e79008f027a99710cf3632");
    EXPECT_EQ(fs::file_size(Dest("vols/smallfile.txt")), 2050u);
  }
}

TEST_F(UnrarTest, AMissingVolumeIsReportedAsMissingAndLeavesNoFile) {
  // The last volume gone, or one in the middle (the set then ends before it): the entry that
  // goes on into it fails as a missing volume, and so does the walk past it, never as its end.
  const std::vector<Item> items = {{Item::kFile, "a.txt", "whole"},
                                   {Item::kFile, "b.bin", Pattern(3000)}};
  // Counted from 0: 3 is SET.PART4.RAR, the last, and 1 is SET.PART2.RAR, in the middle.
  for (int missing : {3, 1}) {
    SCOPED_TRACE(missing);
    fs::remove_all(root_ / "drive_c/work");
    fs::create_directories(root_ / "drive_c/work");
    const auto name_of = [](int n) { return "SET.PART" + std::to_string(n + 1) + ".RAR"; };
    MakeSet(name_of, items);
    // There must be exactly four volumes, or removing index 3 would not take away the last one.
    ASSERT_TRUE(fs::exists(root_ / "drive_c/work" / name_of(3)));
    ASSERT_FALSE(fs::exists(root_ / "drive_c/work" / name_of(4)));
    fs::remove(root_ / "drive_c/work" / name_of(missing));
    EXPECT_EQ(ExtractAll("C:\\work\\SET.PART1.RAR"),
              (Results{{"a.txt", 0}, {"b.bin", ERAR_EOPEN}, {"<end>", ERAR_EOPEN}}));
    EXPECT_EQ(ReadBytes(Dest("a.txt")), "whole");
    // One item in the folder, a.txt: b.bin must leave neither a short file nor a temporary one
    // under another name.
    EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "drive_c/dest"), {}), 1);
    fs::remove_all(root_ / "drive_c/dest");
  }
  if (Shared("rar5-multivolume.part1.rar")) {
    // Copies two of the three parts to C:\work, so the set is incomplete there while the shared
    // one stays whole.
    for (int part = 1; part <= 2; ++part) {
      const std::string name = "rar5-multivolume.part" + std::to_string(part) + ".rar";
      fs::copy_file(root_ / "drive_d" / name, root_ / "drive_c/work" / name);
    }
    const Results results = ExtractAll("C:\\work\\rar5-multivolume.part1.rar");
    ASSERT_FALSE(results.empty());
    EXPECT_EQ(results.front().second, ERAR_EOPEN);
    EXPECT_EQ(results.back(), std::make_pair(std::string("<end>"), int{ERAR_EOPEN}));
    EXPECT_FALSE(fs::exists(Dest("vols/bigfile.txt")));
  }
}

TEST_F(UnrarTest, VolumeNumbersOfAnyLengthOpenWithoutFailing) {
  // Numbers past what an int holds, past 64 bits, and the step to one digit more.
  const std::vector<std::vector<std::string>> sets = {
      {"a.part99999999999.rar"},          {"b.part99999999999999999999999.rar"},
      {"c.part18446744073709551615.rar"}, {"d.part99999999999.rar", "d.part100000000000.rar"},
      {"e.part9.rar", "e.part10.rar"},    {"f.part999999999999999999.rar"},
  };
  for (const auto& names : sets) {
    SCOPED_TRACE(names.front());
    // 1500 bytes need two volumes of about 1000, one for each name in the pair; 10 bytes go into
    // the single archive Make writes.
    const std::string bytes = Pattern(names.size() > 1 ? 1500 : 10);
    if (names.size() > 1) {
      // at() throws if the writer asks for a volume beyond the listed names, rather than reading
      // past the vector.
      MakeSet([&](int n) { return names.at(static_cast<size_t>(n)); }, {{Item::kFile, "x", bytes}});
    } else {
      Make(names.front(), {{Item::kFile, "x", bytes}});
    }
    EXPECT_EQ(ExtractAll("C:\\work\\" + names.front()),
              (Results{{"x", 0}, {"<end>", ERAR_END_ARCHIVE}}));
    EXPECT_EQ(ReadBytes(Dest("x")), bytes);
    fs::remove_all(root_ / "drive_c/dest");
  }
}

// A hard link and a RAR5 copy of another entry alike unpack as a copy of the file they name, when
// that is a regular file the archive unpacked before them inside the destination.
TEST_F(UnrarTest, HardLinksAndCopiesUnpackAsTheFileTheyNameOrAreRefused) {
  // The user's own file in the destination and one beside it: a link may name neither.
  struct Case {
    const char* label;
    std::string target;
    int result;
  };
  // A link names an earlier entry by its path in the archive, with either slash. The refusals
  // share ERAR_BAD_NAME and do not end the walk, as the "<end>" checked below shows.
  const std::vector<Case> cases = {
      {"a file unpacked before it", "dir/file.txt", ERAR_SUCCESS},
      {"the same, named the Windows way", "dir\\file.txt", ERAR_SUCCESS},
      {"leading out", "../outside.txt", ERAR_BAD_NAME},
      {"absolute", "/work/outside.txt", ERAR_BAD_NAME},
      {"no entry of the archive", "missing.txt", ERAR_BAD_NAME},
      {"a file the archive did not unpack", "users.txt", ERAR_BAD_NAME},
      {"a symbolic link", "sym", ERAR_BAD_NAME},
      {"a folder", "dir", ERAR_BAD_NAME},
      {"itself", "hard.txt", ERAR_BAD_NAME},
  };
  for (const Item::Kind kind : {Item::kHardLink, Item::kCopy}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(kind == Item::kCopy ? "copy: " : "hard link: ") + c.label);
      // Written before the archive is unpacked, so this file is inside the destination yet did not
      // come from the archive: being there is not enough for a link to name it.
      platform::testing::WriteBytes(root_ / "drive_c/dest/users.txt", "the user's own");
      platform::testing::WriteBytes(root_ / "drive_c/outside.txt", "outside");
      // The order matters: the file and the symbolic link come first, so when "hard.txt" is
      // refused for naming "sym" it is because of what "sym" is, and not because it is not there
      // yet.
      const std::string archive = Rar5("hard.rar", {{Item::kFile, "dir/file.txt", "hello"},
                                                    {Item::kLink, "sym", "dir/file.txt"},
                                                    {kind, "hard.txt", c.target}});
      EXPECT_EQ(ExtractAll(archive), (Results{{"dir/file.txt", 0},
                                              {"sym", 0},
                                              {"hard.txt", c.result},
                                              {"<end>", ERAR_END_ARCHIVE}}));
      if (c.result == ERAR_SUCCESS) {
        EXPECT_EQ(ReadBytes(Dest("hard.txt")), "hello");
        // symlink_status looks at the name itself; is_regular_file on the path would also accept a
        // symbolic link leading to the file.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Dest("hard.txt"))));
      } else {
        // Looks at the name itself here too, since exists on the path would miss a link that leads
        // nowhere.
        EXPECT_FALSE(fs::exists(fs::symlink_status(Dest("hard.txt"))));
      }
      EXPECT_EQ(ReadBytes(Dest("users.txt")), "the user's own");
      EXPECT_EQ(ReadBytes(root_ / "drive_c/outside.txt"), "outside");
      fs::remove_all(root_ / "drive_c/dest");
    }
  }
  // A copy is a file of its own: changing it later leaves what it copied as it was.
  ASSERT_EQ(ExtractAll(Rar5("copy.rar", {{Item::kFile, "a.txt", "a"},
                                         {Item::kCopy, "b.txt", "a.txt"},
                                         {Item::kCopy, "c/d.txt", "b.txt"}})),
            (Results{{"a.txt", 0}, {"b.txt", 0}, {"c/d.txt", 0}, {"<end>", ERAR_END_ARCHIVE}}));
  platform::testing::WriteBytes(Dest("b.txt"), "changed");
  EXPECT_EQ(ReadBytes(Dest("a.txt")), "a");
  EXPECT_EQ(ReadBytes(Dest("c/d.txt")), "a");
  fs::remove_all(root_ / "drive_c/dest");
  if (auto shared = Shared("rar5-hardlink.rar")) {
    EXPECT_EQ(ExtractAll(*shared),
              (Results{{"file.txt", 0}, {"hardlink.txt", 0}, {"<end>", ERAR_END_ARCHIVE}}));
    for (const char* name : {"file.txt", "hardlink.txt"})
      EXPECT_EQ(Sha256(ReadBytes(Dest(name))),
                "a883dafc480d466ee04e0d6da986bd78eb1fdd2178d04693723da3a8f95d42f4")
          << name;
  }
}

// Sets the FILE_CRC of the RAR4 file header that starts at `at` and mends the header's own
// check, so only the data check can notice.
void SetRar4FileCrc(std::string& archive, size_t at, std::uint32_t crc) {
  // Least significant byte first: 0x12345678 goes in as 78 56 34 12.
  for (int i = 0; i < 4; ++i) archive[at + 16 + i] = static_cast<char>(crc >> (8 * i));
  // Two bytes, low one first. The casts to unsigned char keep a byte of 0x80 or more from becoming
  // negative and filling the upper bits.
  const size_t head_size = static_cast<unsigned char>(archive[at + 5]) |
                           static_cast<unsigned char>(archive[at + 6]) << 8;
  // The header check covers the header from its third byte on, leaving out its own two bytes, and
  // keeps the low 16 bits of the CRC-32. It includes the FILE_CRC, so it has to be worked out
  // after the change above.
  const auto head =
      static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(archive.data() + at + 2),
                                       static_cast<uInt>(head_size - 2)));
  archive[at] = static_cast<char>(head & 0xFF);
  archive[at + 1] = static_cast<char>((head >> 8) & 0xFF);
}

TEST_F(UnrarTest, EncryptionAMissingVolumeAndDamageGiveCodesOfTheirOwn) {
  const std::string plain = Make("plain.rar", {{Item::kFile, "a.txt", "fine"},
                                               {Item::kFile, "b.txt", "the entry's own bytes"}});
  std::string flipped = ReadBytes(root_ / "drive_c/work/plain.rar");
  // The text can be found in the archive because the writer stores it uncompressed. 'o' (0x6f)
  // becomes 'n' (0x6e) and the headers stay as they were, so only the data's CRC can tell.
  flipped[flipped.find("own bytes")] ^= 0x01;
  platform::testing::WriteBytes(root_ / "drive_c/work/flipped.rar", flipped);
  std::string cut = ReadBytes(root_ / "drive_c/work/plain.rar");
  // Ends the archive after "the entry's ", 12 bytes into the data of b.txt, so its header is whole
  // and its data is short.
  cut.resize(cut.find("own bytes"));
  platform::testing::WriteBytes(root_ / "drive_c/work/cut.rar", cut);
  const std::vector<Item> secret = {{Item::kFile, "a.txt", "fine"},
                                    {Item::kEncrypted, "b.txt", std::string(32, 's')}};
  Make("secret4.rar", secret);
  Rar5("secret5.rar", secret);
  const auto name_of = [](int n) { return "v.part" + std::to_string(n + 1) + ".rar"; };
  MakeSet(name_of, {{Item::kFile, "a.txt", "fine"}, {Item::kFile, "b.txt", Pattern(3000)}});
  // Index 2 is v.part3.rar. b.txt starts in an earlier volume, so its header is found and only the
  // rest of its data is out of reach.
  fs::remove(root_ / "drive_c/work" / name_of(2));
  struct Case {
    const char* archive;
    int code;
  };
  const std::vector<Case> cases = {
      {"secret4.rar", ERAR_ENCRYPTED}, {"secret5.rar", ERAR_ENCRYPTED}, {"v.part1.rar", ERAR_EOPEN},
      {"flipped.rar", ERAR_BAD_DATA},  {"cut.rar", ERAR_BAD_DATA},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.archive);
    const Results results = ExtractAll(std::string("C:\\work\\") + c.archive);
    ASSERT_GE(results.size(), 2u);
    EXPECT_EQ(results[0], std::make_pair(std::string("a.txt"), 0));
    EXPECT_EQ(results[1], std::make_pair(std::string("b.txt"), c.code));
    EXPECT_FALSE(fs::exists(Dest("b.txt")));
    fs::remove_all(root_ / "drive_c/dest");
  }
  // Headers nobody can read without the password: the open fails, and says why.
  samples::RarOptions options;
  options.format = samples::RarFormat::kRar5;
  options.encrypted_headers = true;
  int open_result = 0;
  EXPECT_TRUE(ExtractAll(Make("headers.rar", {}, options), &open_result).empty());
  EXPECT_EQ(open_result, ERAR_ENCRYPTED);
}

TEST_F(UnrarTest, EscapingNamesAndLinksAreRefusedAndWriteNothing) {
  const std::vector<Item> traversal = {{Item::kFile, "inside.txt", "inside"},
                                       {Item::kFile, "../escape-parent.txt", "x"},
                                       {Item::kFile, "sub/../../escape-nested.txt", "x"},
                                       {Item::kFile, "/tmp/escape-absolute.txt", "x"},
                                       {Item::kFile, "..\\escape-backslash.txt", "x"}};
  // The name stored with a backslash is reported with "/", and is refused just as
  // "../escape-parent.txt" is. The bad names do not stop the walk.
  const Results refused = {{"inside.txt", ERAR_SUCCESS},
                           {"../escape-parent.txt", ERAR_BAD_NAME},
                           {"sub/../../escape-nested.txt", ERAR_BAD_NAME},
                           {"/tmp/escape-absolute.txt", ERAR_BAD_NAME},
                           {"../escape-backslash.txt", ERAR_BAD_NAME},
                           {"<end>", ERAR_END_ARCHIVE}};
  std::vector<std::string> archives = {Make("slip4.rar", traversal), Rar5("slip5.rar", traversal)};
  if (auto shared = Shared("rar4-path-traversal.rar")) archives.push_back(*shared);
  for (const std::string& archive : archives) {
    SCOPED_TRACE(archive);
    EXPECT_EQ(ExtractAll(archive), refused);
  }
  // A link up, then a file through it: the link is refused, so "up" becomes a plain folder.
  std::vector<std::string> through = {
      Rar5("up.rar", {{Item::kLink, "up", ".."}, {Item::kFile, "up/pwned.txt", "pwned\n"}})};
  if (auto shared = Shared("rar5-symlink-escape.rar")) through.push_back(*shared);
  for (const std::string& archive : through) {
    SCOPED_TRACE(archive);
    const Results results = ExtractAll(archive);
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].second, ERAR_BAD_NAME);
    EXPECT_EQ(results[1].second, ERAR_SUCCESS);
    // Asks about "up" itself, because a link leading to a folder would also pass is_directory on
    // the path.
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(Dest("up"))));
    fs::remove_all(root_ / "drive_c/dest");
  }
  // One level above C:\dest, where these names would land if their ".." parts, or the link "up",
  // were followed.
  for (const char* name :
       {"escape-parent.txt", "escape-nested.txt", "escape-backslash.txt", "pwned.txt"})
    EXPECT_FALSE(fs::exists(root_ / "drive_c" / name)) << name;
  // "/tmp/escape-absolute.txt" taken from the root of the drive would make this folder.
  EXPECT_FALSE(fs::exists(root_ / "drive_c/tmp"));
}

TEST_F(UnrarTest, DataThatDiffersFromItsCrcIsRefusedAndWritesNothing) {
  // Stored entries in both formats, and (where the shared archives are here) a compressed one:
  // a flipped data byte, and a header whose CRC no longer matches its (unchanged) data.
  const std::vector<Item> items = {{Item::kFile, "inside.txt", "the file's own text\n"}};
  Make("s4.rar", items);
  Rar5("s5.rar", items);
  const std::string stored = ReadBytes(root_ / "drive_c/work/s4.rar");
  const std::string stored5 = ReadBytes(root_ / "drive_c/work/s5.rar");
  const size_t first_header = 7 + 13;  // after the marker and the archive header
  struct Case {
    const char* label;
    std::string bytes;
    std::string entry;
  };
  std::vector<Case> cases;
  cases.push_back({"stored, flipped byte", stored, "inside.txt"});
  cases.back().bytes[stored.find("own text")] ^= 0x01;
  cases.push_back({"stored, wrong crc", stored, "inside.txt"});
  SetRar4FileCrc(cases.back().bytes, first_header, 0x12345678);
  cases.push_back({"rar5 stored, flipped byte", stored5, "inside.txt"});
  cases.back().bytes[stored5.find("own text")] ^= 0x01;
  if (Shared("rar4-basic.rar")) {
    const std::string compressed = ReadBytes(root_ / "drive_d/rar4-basic.rar");
    cases.push_back({"compressed, wrong crc", compressed, "LibarchiveAddingTest.html"});
    SetRar4FileCrc(cases.back().bytes, first_header, 0x12345678);
    cases.push_back({"compressed, flipped byte", compressed, "LibarchiveAddingTest.html"});
    // Skips the 32 fixed bytes of the file header and the 25 characters of its name, then goes 200
    // bytes into the packed data: offset 20 + 32 + 25 + 200 = 277. The flip leaves the header
    // unchanged.
    cases.back().bytes[first_header + 32 + 25 + 200] ^= 0x40;
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    platform::testing::WriteBytes(root_ / "drive_c/work/case.rar", c.bytes);
    const Results results = ExtractAll("C:\\work\\case.rar");
    ASSERT_FALSE(results.empty());
    EXPECT_EQ(results[0].first, c.entry);
    EXPECT_NE(results[0].second, ERAR_SUCCESS);
    EXPECT_FALSE(fs::exists(Dest(c.entry)));
    fs::remove_all(root_ / "drive_c/dest");
  }
}

TEST_F(UnrarTest, AFailedEntryTakesAwayTheFoldersItCreated) {
  Make("whole.rar", {{Item::kFile, "Deep/Er/file.bin", std::string(5000, 'x')}});
  std::string bytes = ReadBytes(root_ / "drive_c/work/whole.rar");
  // Half of a little over 5000 bytes falls inside the file's data, so the header is read, the
  // folders Deep and Er are needed, and then the data runs out.
  bytes.resize(bytes.size() / 2);
  platform::testing::WriteBytes(root_ / "drive_c/work/cut.rar", bytes);
  fs::create_directories(root_ / "drive_c/dest");
  const Results results = ExtractAll("C:\\work\\cut.rar");
  ASSERT_FALSE(results.empty());
  EXPECT_EQ(results[0].second, ERAR_BAD_DATA);
  EXPECT_TRUE(fs::is_empty(root_ / "drive_c/dest"));  // the destination itself was there before
}

// Entries land on the names the destination holds whatever their case, the extractor's own new
// names and those another program makes between two entries alike: no entry makes a second file
// that differs from one there only in case, nor misses one that was taken away.
TEST_F(UnrarTest, EntriesMatchNamesWhoeverMadeThem) {
  const fs::path dest = root_ / "drive_c/dest";
  struct Case {
    std::string entry;
    std::function<void()> meanwhile;  // what another program does before the entry
    std::string lands_at;             // under the destination
  };
  const auto nothing = [] {};
  // The cases build on each other in order. "OURS.TXT" writes over Ours.txt; once another program
  // has removed that file, "ours.txt" has nothing to match and keeps its own spelling.
  // "SUB\deep\c.txt" matches both folders, which gives Sub/Deep/c.txt.
  const std::vector<Case> cases = {
      {"Ours.txt", nothing, "Ours.txt"},
      {"OURS.TXT", nothing, "Ours.txt"},  // ours, in another case
      {"theirs.txt", [&] { platform::testing::WriteBytes(dest / "Theirs.TXT", "t"); },
       "Theirs.TXT"},
      {"FOLDER\\a.txt", [&] { fs::create_directory(dest / "Folder"); }, "Folder/a.txt"},
      {"ours.txt", [&] { fs::remove(dest / "Ours.txt"); }, "ours.txt"},  // gone: as written
      {"Sub\\b.txt", nothing, "Sub/b.txt"},
      {"SUB\\deep\\c.txt", [&] { fs::create_directory(dest / "Sub/Deep"); }, "Sub/Deep/c.txt"},
      {"sub\\B.TXT", nothing, "Sub/b.txt"},
  };
  std::vector<Item> items;
  // The content carries the entry's index, so the check below shows which entry wrote a file last.
  for (size_t i = 0; i < cases.size(); ++i)
    items.push_back({Item::kFile, cases[i].entry, "entry " + std::to_string(i)});
  // Rounds, so a change of theirs may fall in the same clock tick as one of ours.
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    // With the destination gone, the first entry has to create it again, and each round meets the
    // same starting state.
    fs::remove_all(dest);
    const std::string archive = Make("cases.rar", items);
    Unrar unrar = Bind();
    void* handle = OpenForExtract(unrar, archive.c_str());
    ASSERT_NE(handle, nullptr);
    char destination[] = "C:\\dest";
    for (size_t i = 0; i < cases.size(); ++i) {
      const Case& c = cases[i];
      SCOPED_TRACE(c.entry);
      RARHeaderData header{};
      ASSERT_EQ(unrar.read_header(handle, &header), ERAR_SUCCESS);
      // Runs between the header and the data with the archive open, so anything the extractor
      // remembers of the folder from earlier entries may be out of date by now. ExtractAll leaves
      // no room for such a step, hence the walk by hand.
      c.meanwhile();
      ASSERT_EQ(unrar.process(handle, RAR_EXTRACT, destination, nullptr), ERAR_SUCCESS);
      EXPECT_EQ(ReadBytes(dest / c.lands_at), "entry " + std::to_string(i));
      // No other name in its folder in another case, and no partial file left.
      const fs::path at = dest / c.lands_at;
      for (const auto& entry : fs::directory_iterator(at.parent_path())) {
        const std::string name = entry.path().filename().string();
        // The entry's own name is allowed; another that matches it ignoring case would be the
        // second file the extractor must not make.
        EXPECT_TRUE(name == at.filename() ||
                    !platform::paths::SameIgnoringCase(name, at.filename().string()))
            << name;
        EXPECT_EQ(name.find(".partial-"), std::string::npos) << name;
      }
    }
    unrar.close(handle);
  }
}

TEST_F(UnrarTest, HeadersReportTheCrcOfEachFile) {
  const std::string bytes = Pattern(20111);
  for (const std::string& archive : {Make("crc4.rar", {{Item::kFile, "a", bytes}}),
                                     Rar5("crc5.rar", {{Item::kFile, "a", bytes}})}) {
    Unrar unrar = Bind();
    void* handle = OpenForExtract(unrar, archive.c_str());
    ASSERT_NE(handle, nullptr);
    RARHeaderData header{};
    ASSERT_EQ(unrar.read_header(handle, &header), ERAR_SUCCESS);
    // Closes without processing the entry, so the CRC must come from the header and not from
    // unpacking.
    unrar.close(handle);
    EXPECT_EQ(header.FileCRC, crc32(0, reinterpret_cast<const Bytef*>(bytes.data()),
                                    static_cast<uInt>(bytes.size())));
  }
}

TEST_F(UnrarTest, LinkChainsNeverLeadOutOfTheDestination) {
  // Each link alone may look harmless by its text; on disk the chain would reach the folder
  // above the destination. Links that lead down from their own folder still unpack.
  struct Case {
    const char* label;
    std::vector<std::pair<std::string, std::string>> links;  // name -> target, in order
    std::vector<int> results;
  };
  // With q leading to the destination itself, q/p lies directly in it, so ".." from there is the
  // folder above. "sub/file" -> "../x" is refused although it would end inside the destination,
  // while "sub/deeper/x" is taken although nothing is there.
  const std::vector<Case> cases = {
      {"q -> ., then q/p -> ..", {{"q", "."}, {"q/p", ".."}}, {ERAR_SUCCESS, ERAR_BAD_NAME}},
      {"q -> ., then p -> q/..", {{"q", "."}, {"p", "q/.."}}, {ERAR_SUCCESS, ERAR_BAD_NAME}},
      {"a -> b/.., then b -> .", {{"a", "b/.."}, {"b", "."}}, {ERAR_BAD_NAME, ERAR_SUCCESS}},
      {"absolute and drive", {{"abs", "/etc"}, {"drv", "C:\\"}}, {ERAR_BAD_NAME, ERAR_BAD_NAME}},
      {"downward links",
       {{"sub/file", "../x"}, {"link", "sub/deeper/x"}},
       {ERAR_BAD_NAME, ERAR_SUCCESS}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fs::create_directories(root_ / "drive_c/work");
    auto writer = samples::RarWriter::Create(root_ / "drive_c/work/links.rar");
    ASSERT_TRUE(writer);
    for (const auto& [name, target] : c.links) ASSERT_TRUE(writer->AddLink(name, target));
    // An entry placed behind the links: had the chain been built, this file would follow it out.
    // Its own result is not compared; the look beside the destination decides.
    ASSERT_TRUE(writer->AddBytes("q/p/escaped.txt", "x"));
    ASSERT_TRUE(writer->Finish());
    auto results = ExtractAll("C:\\work\\links.rar");
    // One result for each link, one for the file and one for "<end>".
    ASSERT_EQ(results.size(), c.links.size() + 2);
    for (size_t i = 0; i < c.links.size(); ++i) EXPECT_EQ(results[i].second, c.results[i]) << i;
    // Nothing was created beside the destination.
    std::vector<std::string> beside;
    for (const auto& item : fs::directory_iterator(root_ / "drive_c"))
      beside.push_back(item.path().filename());
    std::sort(beside.begin(), beside.end());
    EXPECT_EQ(beside, (std::vector<std::string>{"dest", "work"}));
    // The option none keeps the walk from going into links to folders; with q -> . it would go
    // round in circles.
    for (const auto& item :
         fs::recursive_directory_iterator(root_ / "drive_c/dest", fs::directory_options::none)) {
      if (!item.is_symlink()) continue;
      // Resolves links as far as the path exists, so a link to a missing file is judged too;
      // canonical would throw.
      auto resolved = fs::weakly_canonical(item.path());
      auto dest = fs::canonical(root_ / "drive_c/dest");
      // rfind from position 0 is a test for a prefix: the resolved path must start with the
      // destination's.
      EXPECT_EQ(resolved.string().rfind(dest.string(), 0), 0u) << item.path();
    }
    fs::remove_all(root_ / "drive_c/dest");
    fs::remove_all(root_ / "drive_c/work");
  }
}

TEST_F(UnrarTest, BrokenAndUnsupportedArchivesGiveErrors) {
  Make("whole.rar", {{Item::kFile, "a.bin", Pattern(20000)}});
  std::string bytes = ReadBytes(root_ / "drive_c/work/whole.rar");
  // Cuts the 20000 bytes of stored data short but leaves the header whole, so the entry is listed
  // and fails while unpacking.
  bytes.resize(7000);
  platform::testing::WriteBytes(root_ / "drive_c/work/truncated.rar", bytes);
  platform::testing::WriteBytes(root_ / "drive_c/work/text.rar", "not an archive at all");
  std::vector<std::pair<std::string, std::string>> damaged = {{"C:\\work\\truncated.rar", "a.bin"}};
  if (auto shared = Shared("rar4-corrupt.rar")) damaged.emplace_back(*shared, "test");
  if (auto shared = Shared("rar4-truncated.rar"))
    damaged.emplace_back(*shared, "LibarchiveAddingTest.html");
  for (const auto& [archive, entry] : damaged) {
    SCOPED_TRACE(archive);
    const Results results = ExtractAll(archive);
    ASSERT_FALSE(results.empty());
    EXPECT_EQ(results[0], std::make_pair(entry, int{ERAR_BAD_DATA}));
    EXPECT_FALSE(fs::exists(Dest(entry)));
  }
  int open_result = 0;
  // A file that is not there gives ERAR_EOPEN and one that is no archive gives ERAR_BAD_ARCHIVE,
  // so a caller can tell the two apart.
  EXPECT_TRUE(ExtractAll("C:\\work\\missing.rar", &open_result).empty());
  EXPECT_EQ(open_result, ERAR_EOPEN);
  EXPECT_TRUE(ExtractAll("C:\\work\\text.rar", &open_result).empty());
  EXPECT_EQ(open_result, ERAR_BAD_ARCHIVE);
  // libarchive cannot read solid RAR4: the second header fails, and that is not the end.
  if (auto shared = Shared("rar4-solid.rar")) {
    const Results solid = ExtractAll(*shared);
    ASSERT_EQ(solid.size(), 2u);
    EXPECT_EQ(solid[0].second, ERAR_SUCCESS);
    EXPECT_EQ(solid[1], std::make_pair(std::string("<end>"), int{ERAR_BAD_ARCHIVE}));
  }
}

TEST_F(UnrarTest, NamesArriveAsUtf8InBothFormats) {
  const std::vector<Item> items = {{Item::kFile, "Données/été.txt", "1"},
                                   {Item::kFile, "日本語/テスト.txt", "2"},
                                   {Item::kFile, "Журнал.txt", "3"}};
  std::vector<std::string> archives = {Make("names4.rar", items), Rar5("names5.rar", items)};
  for (const char* shared : {"rar5-basic.rar", "rar5-solid.rar", "rar4-unicode.rar"})
    if (auto archive = Shared(shared)) archives.push_back(*archive);
  for (const std::string& archive : archives) {
    SCOPED_TRACE(archive);
    Results results = ExtractAll(archive);
    ASSERT_FALSE(results.empty());
    EXPECT_EQ(results.back().second, ERAR_END_ARCHIVE);
    // Takes off "<end>" and then asks again that something is left, so an archive that lists no
    // entries does not pass.
    results.pop_back();
    ASSERT_FALSE(results.empty());
    for (const auto& [name, result] : results) {
      EXPECT_EQ(result, 0) << name;
      EXPECT_TRUE(fs::exists(fs::symlink_status(Dest(name)))) << name;  // exactly as reported
    }
    fs::remove_all(root_ / "drive_c/dest");
  }
}

// Links whose names and targets hold characters from anywhere in Unicode (beyond any code page,
// beyond the 16-bit plane) unpack exactly as plain ones do, and are held to the same rule.
TEST_F(UnrarTest, LinksWithNamesFromAnywhereInUnicodeUnpackLikePlainOnes) {
  const std::string emoji = "\xF0\x9F\x98\x80";     // U+1F600
  const std::string bold_a = "\xF0\x9D\x90\x80";    // U+1D400, mathematical bold A
  const std::string accents = "\xC3\xA9t\xC3\xA9";  // été
  for (const std::string& text : {std::string("plain"), emoji, bold_a + bold_a, accents}) {
    SCOPED_TRACE(text);
    const std::string folder = "d" + text, file = folder + "/f" + text + ".txt";
    const std::string archive =
        Rar5("unicode.rar", {{Item::kFile, file, "bytes"},
                             {Item::kLink, "l" + text, file},
                             {Item::kLink, folder + "/n" + text, "f" + text + ".txt"},
                             {Item::kLink, "up" + text, "../" + text},
                             {Item::kHardLink, "h" + text, file},
                             {Item::kCopy, "c" + text, file}});
    EXPECT_EQ(ExtractAll(archive), (Results{{file, 0},
                                            {"l" + text, 0},
                                            {folder + "/n" + text, 0},
                                            {"up" + text, ERAR_BAD_NAME},
                                            {"h" + text, 0},
                                            {"c" + text, 0},
                                            {"<end>", ERAR_END_ARCHIVE}}));
    EXPECT_EQ(fs::read_symlink(Dest("l" + text)), fs::path(file));
    EXPECT_EQ(ReadBytes(Dest("l" + text)), "bytes");
    EXPECT_EQ(ReadBytes(Dest(folder + "/n" + text)), "bytes");
    EXPECT_FALSE(fs::exists(fs::symlink_status(Dest("up" + text))));
    EXPECT_EQ(ReadBytes(Dest("h" + text)), "bytes");
    EXPECT_EQ(ReadBytes(Dest("c" + text)), "bytes");
    fs::remove_all(root_ / "drive_c/dest");
  }
}

// Globals, because the callback is a plain function pointer and gets only the block and its size.
// The test sets them anew before each run.
int progress_calls = 0;
long progress_bytes = 0;
int progress_stop_after = -1;
// Returns 1 to go on and 0 to stop. A negative progress_stop_after never stops; with 0 the first
// call already does, since the count is raised before the comparison (1 > 0).
int CountProgress(unsigned char*, int size) {
  ++progress_calls;
  progress_bytes += size;
  return progress_stop_after >= 0 && progress_calls > progress_stop_after ? 0 : 1;
}

TEST_F(UnrarTest, ProgressSeesEveryByteAndCanAbort) {
  const std::string archive = Make("progress.rar", {{Item::kFile, "a.bin", Pattern(200111)}});
  Unrar unrar = Bind();
  for (int stop_after : {-1, 0}) {
    progress_calls = 0;
    progress_bytes = 0;
    progress_stop_after = stop_after;
    void* handle = OpenForExtract(unrar, archive.c_str());
    ASSERT_NE(handle, nullptr);
    unrar.set_progress(handle, CountProgress);
    RARHeaderData header{};
    char destination[] = "C:\\progress";
    ASSERT_EQ(unrar.read_header(handle, &header), ERAR_SUCCESS);
    EXPECT_EQ(header.UnpSize, 200111u);
    int result = unrar.process(handle, RAR_EXTRACT, destination, nullptr);
    unrar.close(handle);
    if (stop_after < 0) {
      EXPECT_EQ(result, ERAR_SUCCESS);
      // The sizes passed to the callback must add up to the file, with no byte counted twice or
      // left out.
      EXPECT_EQ(progress_bytes, 200111);
    } else {
      EXPECT_EQ(result, ERAR_ABORTED);
      EXPECT_FALSE(fs::exists(root_ / "drive_c/progress/a.bin"));
    }
    fs::remove_all(root_ / "drive_c/progress");
  }
}

// The reader processes this test process has started: every task's children.
void KillReaders() {
  // Linux lists children by the thread that started them, so each of this process's threads is
  // visited.
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::ifstream children(task.path() / "children");
    // Sends the signal to each child listed, whatever it is, so this fits only where the readers
    // are the only children. SIGKILL cannot be caught, so a child gets no chance to send a last
    // word.
    for (pid_t pid; children >> pid;) ::kill(pid, SIGKILL);
  }
}

int kills_left = 0;  // set by the test that uses the callback below, for its own run
// Strikes on the first block only and then lets the unpacking go on, so a failure has to come from
// the dead child and not from a callback asking to stop.
int KillReadersOnFirstBlock(unsigned char*, int) {
  if (kills_left > 0) {
    --kills_left;
    KillReaders();
  }
  return 1;
}

TEST_F(UnrarTest, AReaderThatDiesEndsAsDamagedDataNeverAsTheEnd) {
  // However the archive library fails (a crash on a crafted archive, a hang), the host sees
  // its reader end; what was read so far stands, and the walk does not take it for the end.
  const std::string archive =
      Make("dies.rar", {{Item::kFile, "a.bin", Pattern(300000)}, {Item::kFile, "b.txt", "b"}});
  Unrar unrar = Bind();
  void* handle = OpenForExtract(unrar, archive.c_str());
  ASSERT_NE(handle, nullptr);
  kills_left = 1;
  unrar.set_progress(handle, KillReadersOnFirstBlock);
  RARHeaderData header{};
  char destination[] = "C:\\dest";
  ASSERT_EQ(unrar.read_header(handle, &header), ERAR_SUCCESS);
  const int first = unrar.process(handle, RAR_EXTRACT, destination, nullptr);
  EXPECT_EQ(kills_left, 0);
  // Both are right: the child may have sent the whole file before it was killed, or died with some
  // of it unsent.
  EXPECT_TRUE(first == ERAR_SUCCESS || first == ERAR_BAD_DATA) << first;
  if (first != ERAR_SUCCESS) {
    EXPECT_FALSE(fs::exists(Dest("a.bin")));
  }
  // The entry b.txt is still due, so ERAR_END_ARCHIVE here would hide its loss from the caller.
  EXPECT_EQ(unrar.read_header(handle, &header), ERAR_BAD_DATA);
  EXPECT_EQ(unrar.close(handle), ERAR_SUCCESS);
}

// The number of mappings this process has.
size_t Mappings() {
  std::ifstream maps("/proc/self/maps");
  size_t lines = 0;
  for (std::string line; std::getline(maps, line);) ++lines;
  return lines;
}

TEST_F(UnrarTest, EveryClosedArchiveGivesBackItsMemory) {
  const std::string archive = Make("small.rar", {{Item::kFile, "a.txt", "a"}});
  Unrar unrar = Bind();
  const auto open_extract_close = [&] {
    void* handle = OpenForExtract(unrar, archive.c_str());
    ASSERT_NE(handle, nullptr);
    RARHeaderData header{};
    char destination[] = "C:\\dest";
    ASSERT_EQ(unrar.read_header(handle, &header), ERAR_SUCCESS);
    EXPECT_EQ(unrar.process(handle, RAR_EXTRACT, destination, nullptr), ERAR_SUCCESS);
    EXPECT_EQ(unrar.close(handle), ERAR_SUCCESS);
  };
  for (int i = 0; i < 5; ++i) open_extract_close();  // whatever a first use maps for good
  const size_t before = Mappings();
  for (int i = 0; i < 100; ++i) open_extract_close();
  // An archive that kept its 4 MiB ring would leave a mapping each: 100 more.
  EXPECT_LE(Mappings(), before + 4);
}

}  // namespace
