// Drives "unrar.dll" the way the installer does: loaded by file name, entry points bound by
// name, archives from the fixture folder, output under a fake root.
#include "outside/unrar/unrar.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sodium.h>
#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/dynlib.h"
#include "platform/process.h"
#include "platform/testing.h"
#include "samples/rar_writer/rar_writer.h"

namespace {

namespace fs = std::filesystem;
using platform::testing::ReadBytes;
using platform::testing::ScopedEnv;
using platform::testing::TempDir;

struct Unrar {
  decltype(&RAROpenArchive) open;
  decltype(&RARCloseArchive) close;
  decltype(&RARReadHeader) read_header;
  decltype(&RARProcessFile) process;
  decltype(&RARSetProcessDataProc) set_progress;
};

Unrar Bind() {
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
    hex += kHex[byte >> 4];
    hex += kHex[byte & 15];
  }
  return hex;
}

constexpr char kHtmlSha[] = "ee16390e87152d7dec632ae2b37566da6135966e46b5166e6f40a1c827fa61ad";

class UnrarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rar_ = fs::path(CASTELLAN_FIXTURES) / "rar";
    if (!fs::exists(rar_ / "rar4-basic.rar"))
      GTEST_SKIP() << "the RAR fixtures are not on this machine (" << rar_
                   << "); configure with -DCASTELLAN_FIXTURES=<folder> to run these tests";
    // The archives are read in place: the fake root's drive D: is a link to the fixture folder.
    fs::create_directories(root_ / "drive_c");
    fs::create_directory_symlink(rar_, root_ / "drive_d");
  }

  // Extracts every entry of `archive` into C:\dest; returns the entry names with their results,
  // and "<end>" with the result of the header read that ended the walk.
  std::vector<std::pair<std::string, int>> ExtractAll(const std::string& archive,
                                                      int* open_result = nullptr) {
    Unrar unrar = Bind();
    RAROpenArchiveData data{};
    // Fixtures by their name on drive D:, archives a test wrote by their Windows path.
    std::string name = archive.find(':') != std::string::npos ? archive : "D:\\" + archive;
    data.ArcName = name.c_str();
    data.OpenMode = RAR_OM_EXTRACT;
    std::vector<char> comment(0x4000);
    data.CmtBuf = comment.data();
    data.CmtBufSize = static_cast<unsigned>(comment.size());
    void* handle = unrar.open(&data);
    if (open_result) *open_result = static_cast<int>(data.OpenResult);
    std::vector<std::pair<std::string, int>> results;
    if (!handle) return results;
    RARHeaderData header{};
    char destination[] = "C:\\dest";
    int status = 0;
    while ((status = unrar.read_header(handle, &header)) == ERAR_SUCCESS)
      results.emplace_back(header.FileName,
                           unrar.process(handle, RAR_EXTRACT, destination, nullptr));
    results.emplace_back("<end>", status);
    unrar.close(handle);
    return results;
  }

  fs::path Dest(const std::string& name) const { return root_ / "drive_c/dest" / name; }

  TempDir root_;
  ScopedEnv env_{"CASTELLAN_ROOT", root_.path().string()};
  fs::path rar_;
};

TEST_F(UnrarTest, Rar4BasicExtractsFilesFoldersAndContainedLinks) {
  auto results = ExtractAll("rar4-basic.rar");
  std::vector<std::pair<std::string, int>> expected = {{"LibarchiveAddingTest.html", 0},
                                                       {"testlink", 0},
                                                       {"testdir/test.txt", 0},
                                                       {"testdir/LibarchiveAddingTest.html", 0},
                                                       {"testdir", 0},
                                                       {"testemptydir", 0},
                                                       {"<end>", ERAR_END_ARCHIVE}};
  EXPECT_EQ(results, expected);
  EXPECT_EQ(Sha256(ReadBytes(Dest("LibarchiveAddingTest.html"))), kHtmlSha);
  EXPECT_EQ(Sha256(ReadBytes(Dest("testdir/LibarchiveAddingTest.html"))), kHtmlSha);
  EXPECT_EQ(ReadBytes(Dest("testdir/test.txt")), "test text document\r\n");
  EXPECT_EQ(fs::read_symlink(Dest("testlink")), "LibarchiveAddingTest.html");
  EXPECT_TRUE(fs::is_directory(Dest("testemptydir")));
}

TEST_F(UnrarTest, MultiVolumeSetsAreFoundFromTheFirstPart) {
  auto rar4 = ExtractAll("rar4-multivolume.part1.rar");
  ASSERT_EQ(rar4.size(), 3u);
  EXPECT_EQ(rar4[0].second, 0);
  EXPECT_EQ(rar4[1].second, 0);
  EXPECT_EQ(Sha256(ReadBytes(Dest("LibarchiveAddingTest2.html"))), kHtmlSha);
  EXPECT_EQ(Sha256(ReadBytes(Dest("LibarchiveAddingTest.html"))), kHtmlSha);

  auto rar5 = ExtractAll("rar5-multivolume.part1.rar");
  ASSERT_EQ(rar5.size(), 3u);
  EXPECT_EQ(rar5[2], std::make_pair(std::string("<end>"), int{ERAR_END_ARCHIVE}));
  EXPECT_EQ(Sha256(ReadBytes(Dest("vols/bigfile.txt"))),
            "57613b4a0d18b31472c9abe90780dcaf834f4edf48e79008f027a99710cf3632");
  EXPECT_EQ(fs::file_size(Dest("vols/smallfile.txt")), 2050u);
}

TEST_F(UnrarTest, AMissingVolumeFailsAndLeavesNoFile) {
  // A set whose last part is missing: copy the first five parts only.
  fs::create_directories(root_ / "drive_c/set");
  for (int part = 1; part <= 5; ++part) {
    std::string name = "rar4-multivolume.part" + std::to_string(part) + ".rar";
    fs::copy_file(rar_ / name, root_ / "drive_c/set" / name);
  }
  Unrar unrar = Bind();
  void* handle = OpenForExtract(unrar, "C:\\set\\rar4-multivolume.part1.rar");
  ASSERT_NE(handle, nullptr);
  RARHeaderData header{};
  char destination[] = "C:\\dest";
  std::vector<int> results;
  while (unrar.read_header(handle, &header) == ERAR_SUCCESS)
    results.push_back(unrar.process(handle, RAR_EXTRACT, destination, nullptr));
  unrar.close(handle);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0], ERAR_SUCCESS);
  EXPECT_EQ(results[1], ERAR_BAD_DATA);
  EXPECT_FALSE(fs::exists(Dest("LibarchiveAddingTest.html")));
  EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "drive_c/dest"), fs::directory_iterator()),
            1);  // no partial file left behind
}

TEST_F(UnrarTest, EscapingNamesAndLinksAreRefusedAndWriteNothing) {
  auto traversal = ExtractAll("rar4-path-traversal.rar");
  std::vector<std::pair<std::string, int>> expected = {
      {"inside.txt", ERAR_SUCCESS},
      {"../escape-parent.txt", ERAR_BAD_NAME},
      {"sub/../../escape-nested.txt", ERAR_BAD_NAME},
      {"/tmp/escape-absolute.txt", ERAR_BAD_NAME},
      {"../escape-backslash.txt", ERAR_BAD_NAME},
      {"<end>", ERAR_END_ARCHIVE}};
  EXPECT_EQ(traversal, expected);
  auto symlink = ExtractAll("rar5-symlink-escape.rar");
  ASSERT_EQ(symlink.size(), 3u);
  EXPECT_EQ(symlink[0].second, ERAR_BAD_NAME);  // up -> ..
  // With the link refused, "up" becomes a plain folder inside the destination.
  EXPECT_EQ(symlink[1].second, ERAR_SUCCESS);
  EXPECT_EQ(ReadBytes(Dest("up/pwned.txt")), "ZIPSLIP-VIA-SYMLINK-OK\n");
  for (const char* name :
       {"escape-parent.txt", "escape-nested.txt", "escape-backslash.txt", "pwned.txt"})
    EXPECT_FALSE(fs::exists(root_ / "drive_c" / name)) << name;
}

// Writes `bytes` as C:\<name> and returns its Windows name for ExtractAll's "D:\" form.
std::string PutArchive(const fs::path& root, const std::string& name, const std::string& bytes) {
  fs::create_directories(root / "drive_c/work");
  platform::testing::WriteBytes(root / "drive_c/work" / name, bytes);
  return "C:\\work\\" + name;
}

// Sets the FILE_CRC of the RAR4 file header that starts at `at` and mends the header's own
// check, so only the data check can notice.
void SetRar4FileCrc(std::string& archive, size_t at, std::uint32_t crc) {
  for (int i = 0; i < 4; ++i) archive[at + 16 + i] = static_cast<char>(crc >> (8 * i));
  const size_t head_size = static_cast<unsigned char>(archive[at + 5]) |
                           static_cast<unsigned char>(archive[at + 6]) << 8;
  const auto head =
      static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(archive.data() + at + 2),
                                       static_cast<uInt>(head_size - 2)));
  archive[at] = static_cast<char>(head & 0xFF);
  archive[at + 1] = static_cast<char>((head >> 8) & 0xFF);
}

TEST_F(UnrarTest, DataThatDiffersFromItsCrcIsRefusedAndWritesNothing) {
  // One stored and one compressed RAR4 archive, a stored RAR5 set: a flipped data byte, and a
  // header whose CRC no longer matches its (unchanged) data.
  const std::string stored = ReadBytes(rar_ / "rar4-path-traversal.rar");
  const std::string compressed = ReadBytes(rar_ / "rar4-basic.rar");
  const size_t stored_text = stored.find("inside");
  ASSERT_NE(stored_text, std::string::npos);
  const size_t first_header = 7 + 13;  // after the marker and the archive header
  struct Case {
    const char* label;
    std::string bytes;
    std::string entry;
  };
  std::vector<Case> cases;
  cases.push_back({"stored, flipped byte", stored, "inside.txt"});
  cases.back().bytes[stored.find('\n', stored_text) - 1] ^= 0x01;
  cases.push_back({"stored, wrong crc", stored, "inside.txt"});
  SetRar4FileCrc(cases.back().bytes, first_header, 0x12345678);
  cases.push_back({"compressed, wrong crc", compressed, "LibarchiveAddingTest.html"});
  SetRar4FileCrc(cases.back().bytes, first_header, 0x12345678);
  cases.push_back({"compressed, flipped byte", compressed, "LibarchiveAddingTest.html"});
  cases.back().bytes[first_header + 32 + 25 + 200] ^= 0x40;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto results = ExtractAll(PutArchive(root_.path(), "case.rar", c.bytes));
    ASSERT_FALSE(results.empty());
    EXPECT_EQ(results[0].first, c.entry);
    EXPECT_NE(results[0].second, ERAR_SUCCESS);
    EXPECT_FALSE(fs::exists(Dest(c.entry)));
    fs::remove_all(root_ / "drive_c/dest");
  }
}

TEST_F(UnrarTest, AFailedEntryTakesAwayTheFoldersItCreated) {
  fs::create_directories(root_ / "drive_c/work");
  auto writer = samples::RarWriter::Create(root_ / "drive_c/work/cut.rar");
  ASSERT_TRUE(writer);
  ASSERT_TRUE(writer->AddBytes("Deep/Er/file.bin", std::string(5000, 'x')));
  ASSERT_TRUE(writer->Finish());
  std::string bytes = ReadBytes(root_ / "drive_c/work/cut.rar");
  bytes.resize(bytes.size() / 2);
  fs::create_directories(root_ / "drive_c/dest");
  auto results = ExtractAll(PutArchive(root_.path(), "cut.rar", bytes));
  ASSERT_FALSE(results.empty());
  EXPECT_EQ(results[0].second, ERAR_BAD_DATA);
  EXPECT_TRUE(fs::is_empty(root_ / "drive_c/dest"));  // the destination itself was there before
}

TEST_F(UnrarTest, HeadersReportTheCrcOfEachFile) {
  Unrar unrar = Bind();
  void* handle = OpenForExtract(unrar, "D:\\rar4-basic.rar");
  ASSERT_NE(handle, nullptr);
  RARHeaderData header{};
  ASSERT_EQ(unrar.read_header(handle, &header), ERAR_SUCCESS);
  unrar.close(handle);
  ExtractAll("rar4-basic.rar");
  const std::string html = ReadBytes(Dest("LibarchiveAddingTest.html"));
  EXPECT_EQ(header.FileCRC,
            crc32(0, reinterpret_cast<const Bytef*>(html.data()), static_cast<uInt>(html.size())));
}

TEST_F(UnrarTest, LinkChainsNeverLeadOutOfTheDestination) {
  // Each link alone may look harmless by its text; on disk the chain would reach the folder
  // above the destination. Links that lead down from their own folder still unpack.
  struct Case {
    const char* label;
    std::vector<std::pair<std::string, std::string>> links;  // name -> target, in order
    std::vector<int> results;
  };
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
    ASSERT_TRUE(writer->AddBytes("q/p/escaped.txt", "x"));
    ASSERT_TRUE(writer->Finish());
    auto results = ExtractAll("C:\\work\\links.rar");
    ASSERT_EQ(results.size(), c.links.size() + 2);
    for (size_t i = 0; i < c.links.size(); ++i) EXPECT_EQ(results[i].second, c.results[i]) << i;
    // Nothing was created beside the destination.
    std::vector<std::string> beside;
    for (const auto& item : fs::directory_iterator(root_ / "drive_c"))
      beside.push_back(item.path().filename());
    std::sort(beside.begin(), beside.end());
    EXPECT_EQ(beside, (std::vector<std::string>{"dest", "work"}));
    for (const auto& item :
         fs::recursive_directory_iterator(root_ / "drive_c/dest", fs::directory_options::none)) {
      if (!item.is_symlink()) continue;
      auto resolved = fs::weakly_canonical(item.path());
      auto dest = fs::canonical(root_ / "drive_c/dest");
      EXPECT_EQ(resolved.string().rfind(dest.string(), 0), 0u) << item.path();
    }
    fs::remove_all(root_ / "drive_c/dest");
    fs::remove_all(root_ / "drive_c/work");
  }
}

TEST_F(UnrarTest, BrokenAndUnsupportedArchivesGiveErrors) {
  auto corrupt = ExtractAll("rar4-corrupt.rar");
  ASSERT_GE(corrupt.size(), 1u);
  EXPECT_EQ(corrupt[0].second, ERAR_BAD_DATA);
  EXPECT_FALSE(fs::exists(Dest("test")));
  auto truncated = ExtractAll("rar4-truncated.rar");
  ASSERT_FALSE(truncated.empty());
  EXPECT_EQ(truncated[0].second, ERAR_BAD_DATA);
  EXPECT_FALSE(fs::exists(Dest("LibarchiveAddingTest.html")));
  // libarchive cannot read solid RAR4: the second header fails, and that is not the end.
  auto solid = ExtractAll("rar4-solid.rar");
  ASSERT_EQ(solid.size(), 2u);
  EXPECT_EQ(solid[0].second, ERAR_SUCCESS);
  EXPECT_EQ(solid[1], std::make_pair(std::string("<end>"), int{ERAR_BAD_ARCHIVE}));
  int open_result = 0;
  EXPECT_TRUE(ExtractAll("missing.rar", &open_result).empty());
  EXPECT_EQ(open_result, ERAR_EOPEN);
  EXPECT_TRUE(ExtractAll("CONTENTS.md", &open_result).empty());
  EXPECT_EQ(open_result, ERAR_BAD_ARCHIVE);
}

TEST_F(UnrarTest, Rar5AndUnicodeNames) {
  auto basic = ExtractAll("rar5-basic.rar");
  ASSERT_EQ(basic.size(), 9u);
  basic.pop_back();
  for (const auto& [name, result] : basic) EXPECT_EQ(result, 0) << name;
  EXPECT_EQ(Sha256(ReadBytes(Dest("test.bin"))),
            "588870a2dade35c2650fbb7898c9a9c7f21fce7c281198604e8d0c9737f2c375");
  auto solid = ExtractAll("rar5-solid.rar");
  ASSERT_EQ(solid.size(), 8u);
  solid.pop_back();
  for (const auto& [name, result] : solid) EXPECT_EQ(result, 0) << name;
  auto unicode = ExtractAll("rar4-unicode.rar");
  ASSERT_EQ(unicode.back().second, ERAR_END_ARCHIVE);
  unicode.pop_back();
  ASSERT_FALSE(unicode.empty());
  for (const auto& [name, result] : unicode) {
    EXPECT_EQ(result, 0) << name;
    EXPECT_TRUE(fs::exists(Dest(name))) << name;  // UTF-8 names, exactly as reported
  }
}

int progress_calls = 0;
long progress_bytes = 0;
int progress_stop_after = -1;
int CountProgress(unsigned char*, int size) {
  ++progress_calls;
  progress_bytes += size;
  return progress_stop_after >= 0 && progress_calls > progress_stop_after ? 0 : 1;
}

TEST_F(UnrarTest, ProgressSeesEveryByteAndCanAbort) {
  Unrar unrar = Bind();
  for (int stop_after : {-1, 0}) {
    progress_calls = 0;
    progress_bytes = 0;
    progress_stop_after = stop_after;
    void* handle = OpenForExtract(unrar, "D:\\rar4-basic.rar");
    ASSERT_NE(handle, nullptr);
    unrar.set_progress(handle, CountProgress);
    RARHeaderData header{};
    char destination[] = "C:\\progress";
    ASSERT_EQ(unrar.read_header(handle, &header), ERAR_SUCCESS);
    EXPECT_EQ(header.UnpSize, 20111u);
    int result = unrar.process(handle, RAR_EXTRACT, destination, nullptr);
    unrar.close(handle);
    if (stop_after < 0) {
      EXPECT_EQ(result, ERAR_SUCCESS);
      EXPECT_EQ(progress_bytes, 20111);
    } else {
      EXPECT_EQ(result, ERAR_ABORTED);
      EXPECT_FALSE(fs::exists(root_ / "drive_c/progress/LibarchiveAddingTest.html"));
    }
    fs::remove_all(root_ / "drive_c/progress");
  }
}

// The reader processes this test process has started: every task's children.
void KillReaders() {
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::ifstream children(task.path() / "children");
    for (pid_t pid; children >> pid;) ::kill(pid, SIGKILL);
  }
}

int KillReadersOnFirstBlock(unsigned char*, int) {
  static bool killed = false;
  if (!killed) KillReaders();
  killed = true;
  return 1;
}

TEST_F(UnrarTest, AReaderThatDiesEndsAsDamagedDataNeverAsTheEnd) {
  // However the archive library fails (a crash on a crafted archive, a hang), the host sees
  // its reader end; what was read so far stands, and the walk does not take it for the end.
  Unrar unrar = Bind();
  void* handle = OpenForExtract(unrar, "D:\\rar4-basic.rar");
  ASSERT_NE(handle, nullptr);
  unrar.set_progress(handle, KillReadersOnFirstBlock);
  RARHeaderData header{};
  char destination[] = "C:\\dest";
  ASSERT_EQ(unrar.read_header(handle, &header), ERAR_SUCCESS);
  const int first = unrar.process(handle, RAR_EXTRACT, destination, nullptr);
  EXPECT_TRUE(first == ERAR_SUCCESS || first == ERAR_BAD_DATA) << first;
  if (first != ERAR_SUCCESS) {
    EXPECT_FALSE(fs::exists(Dest("LibarchiveAddingTest.html")));
  }
  EXPECT_EQ(unrar.read_header(handle, &header), ERAR_BAD_DATA);
  EXPECT_EQ(unrar.close(handle), ERAR_SUCCESS);
}

}  // namespace
