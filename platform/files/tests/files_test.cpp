#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <map>
#include <optional>
#include <thread>

#include "platform/testing.h"

namespace platform::files {
namespace {

using platform::paths::InsidePath;
using platform::testing::TempDir;

// `name` in the test's folder, as a name from outside resolved there.
InsidePath In(const TempDir& dir, const char* name) {
  return {dir.path(), dir / name};
}

// A listening local socket bound at `path`, closed with the object.
class BoundSocket {
 public:
  explicit BoundSocket(const fs::path& path) : fd_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    bound_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~BoundSocket() { ::close(fd_); }
  bool bound() const { return bound_; }

 private:
  int fd_;
  bool bound_ = false;
};

TEST(Files, WriteThenReadKeepsEveryByte) {
  TempDir dir;
  std::string bytes("a\0b\r\n\xff", 6);
  ASSERT_TRUE(WriteFileAtomic(dir / "f.bin", bytes).ok());
  auto read = ReadFile(dir / "f.bin");
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(*read, bytes);
  ASSERT_TRUE(WriteFileAtomic(dir / "f.bin", "shorter").ok());
  EXPECT_EQ(*ReadFile(dir / "f.bin"), "shorter");
}

TEST(Files, FailedWriteLeavesNothingBehind) {
  TempDir dir;
  EXPECT_FALSE(WriteFileAtomic(dir / "missing/f.bin", "x").ok());
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(Files, OwnerOnlyMode) {
  TempDir dir;
  ASSERT_TRUE(
      WriteFileAtomic(dir / "secret", "x", fs::perms::owner_read | fs::perms::owner_write).ok());
  EXPECT_EQ(fs::status(dir / "secret").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST(Files, AppendCreatesOwnerOnlyAndKeepsExistingModes) {
  TempDir dir;
  ASSERT_TRUE(AppendFile(dir / "log", "one\n").ok());
  ASSERT_TRUE(AppendFile(dir / "log", "two\n").ok());
  EXPECT_EQ(*ReadFile(dir / "log"), "one\ntwo\n");
  EXPECT_EQ(fs::status(dir / "log").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(WriteFileAtomic(dir / "shared", "a").ok());
  ASSERT_TRUE(AppendFile(dir / "shared", "b").ok());
  EXPECT_EQ(*ReadFile(dir / "shared"), "ab");
  EXPECT_NE(fs::status(dir / "shared").permissions() & fs::perms::others_read, fs::perms::none);
  EXPECT_FALSE(AppendFile(dir / "missing/log", "x").ok());
}

TEST(Files, ReadErrorsNameTheFile) {
  TempDir dir;
  auto missing = ReadFile(dir / "nope");
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.error().find("nope"), std::string::npos);
  EXPECT_FALSE(ReadFile(dir.path()).ok());
}

TEST(Files, ListingIsSorted) {
  TempDir dir;
  for (const char* name : {"b", "A", "a", "c"}) ASSERT_TRUE(WriteFileAtomic(dir / name, "").ok());
  auto names = ListDirectory(dir.path());
  ASSERT_TRUE(names.ok());
  EXPECT_EQ(*names, (std::vector<std::string>{"A", "a", "b", "c"}));
  EXPECT_FALSE(ListDirectory(dir / "missing").ok());
}

TEST(CheckedFiles, ReadTheFileItselfWithinTheCap) {
  TempDir dir;
  std::string bytes("page\0text", 9);
  platform::testing::WriteBytes(dir / "page.zep", bytes);
  auto read = ReadCheckedFile(In(dir, "page.zep"), bytes.size());
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(*read, bytes);
  auto tight = ReadCheckedFile(In(dir, "page.zep"), bytes.size() - 1);
  ASSERT_FALSE(tight.ok());
  EXPECT_NE(tight.error().find("larger than 8 bytes"), std::string::npos) << tight.error();
  platform::testing::WriteBytes(dir / "empty", "");
  EXPECT_EQ(*ReadCheckedFile(In(dir, "empty"), 0), "");

  auto file = OpenCheckedFile(In(dir, "page.zep"));
  ASSERT_TRUE(file.ok());
  EXPECT_EQ(file->size(), bytes.size());
  char start[4];
  EXPECT_EQ(*file->Read(start, sizeof start), 4u);
  EXPECT_EQ(std::string(start, 4), "page");
}

// Anything but a regular file is refused by its kind, before a byte is read and without
// waiting for a writer; a final link is refused rather than followed.
TEST(CheckedFiles, RefuseWhatIsNotARegularFile) {
  TempDir dir;
  platform::testing::WriteBytes(dir / "real", "secret");
  fs::create_symlink(dir / "real", dir / "link");
  fs::create_directory(dir / "folder");
  platform::testing::MakeFifo(dir / "pipe");
  BoundSocket socket(dir / "socket");
  ASSERT_TRUE(socket.bound());
  struct Case {
    InsidePath path;
    const char* error;
  };
  for (const Case& c : std::initializer_list<Case>{
           {In(dir, "link"), "not a regular file"},
           {In(dir, "folder"), "not a regular file"},
           {In(dir, "pipe"), "not a regular file"},
           {In(dir, "socket"), "not a regular file"},
           {{"/dev", "/dev/zero"}, "not a regular file"},
           {In(dir, "missing"), "No such file"},
       }) {
    bool refused = false;
    std::string error;
    EXPECT_TRUE(platform::testing::EndsWithoutAWriter(dir / "pipe", [&] {
      auto read = ReadCheckedFile(c.path, 1 << 20);
      refused = !read.ok() && !OpenCheckedFile(c.path).ok();
      if (!read.ok()) error = read.error();
    })) << c.path;
    EXPECT_TRUE(refused) << c.path;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_NE(error.find(c.path.string()), std::string::npos) << error;
    EXPECT_FALSE(IsRegularFile(c.path)) << c.path;
  }
  EXPECT_TRUE(IsRegularFile(In(dir, "real")));
}

// A program's own files may be reached through links; what is in a file's place must still be a
// regular file.
TEST(CheckedFiles, OwnFilesFollowLinksButStillRefuseAPipe) {
  TempDir dir;
  platform::testing::WriteBytes(dir / "real", "own");
  fs::create_symlink("real", dir / "link");
  platform::testing::MakeFifo(dir / "pipe");
  fs::create_symlink("pipe", dir / "pipe_link");
  EXPECT_EQ(*ReadRegularFile(dir / "link", 3), "own");
  EXPECT_EQ(OpenRegularFile(dir / "link")->size(), 3u);
  EXPECT_TRUE(platform::testing::EndsWithoutAWriter(dir / "pipe", [&] {
    for (const char* name : {"pipe", "pipe_link"}) {
      auto read = ReadRegularFile(dir / name, 3);
      ASSERT_FALSE(read.ok()) << name;
      EXPECT_NE(read.error().find("not a regular file"), std::string::npos) << read.error();
      EXPECT_FALSE(OpenRegularFile(dir / name).ok()) << name;
    }
  }));
  EXPECT_FALSE(ReadRegularFile(dir / "missing", 3).ok());
}

// A file far larger than memory is refused by its size alone: were it allocated first, the test
// would run out of memory.
TEST(CheckedFiles, RefuseAHugeFileBeforeAllocatingIt) {
  TempDir dir;
  constexpr std::uint64_t kHuge = std::uint64_t{1} << 40;
  platform::testing::MakeSparseFile(dir / "big.dat", kHuge);
  auto read = ReadCheckedFile(In(dir, "big.dat"), std::uint64_t{64} << 20);
  ASSERT_FALSE(read.ok());
  EXPECT_NE(read.error().find("larger than 67108864 bytes"), std::string::npos) << read.error();
  auto file = OpenCheckedFile(In(dir, "big.dat"));
  ASSERT_TRUE(file.ok());
  EXPECT_EQ(file->size(), kHuge);
}

// The second of the last change of `path`'s bytes.
long ModifiedSecond(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? static_cast<long>(info.st_mtim.tv_sec) : -1;
}

// Runs the test's body with the kernel's openat2 and again with the walk of the parts that
// kernels without it take.
class Beneath : public ::testing::TestWithParam<bool> {
 protected:
  Beneath() : walked_(SetWalkPartsForTesting(GetParam())) {}
  ~Beneath() override { SetWalkPartsForTesting(walked_); }

 private:
  bool walked_;
};

INSTANTIATE_TEST_SUITE_P(Files, Beneath, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Walk" : "Openat2"; });

// No link below the folder is followed, whichever part it is and wherever it leads (out, inside,
// nowhere), and whatever is done through it: nothing outside is read, made, changed or removed.
TEST_P(Beneath, NoLinkInAnyPartIsFollowed) {
  TempDir dir;
  const fs::path game = dir / "game";
  platform::testing::WriteBytes(dir / "outside/x.txt", "OUTSIDE");
  platform::testing::WriteBytes(game / "sub/x.txt", "inside");
  fs::create_directory_symlink(dir / "outside", game / "out");
  fs::create_directory_symlink("sub", game / "in");
  fs::create_symlink("sub/x.txt", game / "x.lnk");
  fs::create_symlink("../outside/newfile", game / "dangle");
  fs::create_directories(game / "deep/er");
  fs::create_directory_symlink(dir / "outside", game / "deep/er/out");
  const auto before = platform::testing::TreeListing(dir / "outside");
  auto at = [&](const std::string& below) { return InsidePath(game, game / below); };

  for (const char* name : {"out/x.txt", "in/x.txt", "x.lnk", "deep/er/out/x.txt", "dangle"}) {
    EXPECT_FALSE(ReadCheckedFile(at(name), 1 << 20).ok()) << name;
    EXPECT_FALSE(IsRegularFile(at(name))) << name;
    // A final link is stamped itself, never what it leads to.
    EXPECT_EQ(SetFileTimes(at(name), 7).ok(), std::strchr(name, '/') == nullptr) << name;
    EXPECT_NE(ModifiedSecond(dir / "outside/x.txt"), 7) << name;
    EXPECT_NE(ModifiedSecond(game / "sub/x.txt"), 7) << name;
    EXPECT_FALSE(AppendFile(at(name), "more").ok()) << name;
  }
  for (const char* name : {"out/new.txt", "in/new.txt", "deep/er/out/new.txt"}) {
    EXPECT_FALSE(WriteFileAtomic(at(name), "new").ok()) << name;
    EXPECT_FALSE(AppendFile(at(name), "new").ok()) << name;
    EXPECT_FALSE(MakeFolder(at(name)).ok()) << name;
    EXPECT_FALSE(Rename(at("sub/x.txt"), at(name)).ok()) << name;
  }
  for (const char* name : {"out/x.txt", "in/x.txt", "deep/er/out/x.txt"}) {
    EXPECT_FALSE(RemoveEntry(at(name)).ok()) << name;
    EXPECT_FALSE(Rename(at(name), at("sub/taken.txt")).ok()) << name;
  }
  // A name that leaves its folder by text is refused as well.
  EXPECT_FALSE(ReadCheckedFile(at("../outside/x.txt"), 1 << 20).ok());
  EXPECT_FALSE(ReadCheckedFile(InsidePath(game, dir / "outside/x.txt"), 1 << 20).ok());
  EXPECT_EQ(platform::testing::TreeListing(dir / "outside"), before);

  // Names without links serve, the last part a link or not.
  ASSERT_TRUE(WriteFileAtomic(at("sub/w.txt"), "w").ok());
  ASSERT_TRUE(AppendFile(at("sub/w.txt"), "+").ok());
  ASSERT_TRUE(MakeFolder(at("sub/made")).ok());
  ASSERT_TRUE(MakeFolder(at("sub/made")).ok());
  ASSERT_TRUE(Rename(at("sub/w.txt"), at("sub/made/r.txt")).ok());
  EXPECT_EQ(*ReadCheckedFile(at("sub/made/r.txt"), 2), "w+");
  ASSERT_TRUE(SetFileTimes(at("sub/made/r.txt"), 7).ok());
  EXPECT_EQ(ModifiedSecond(game / "sub/made/r.txt"), 7);
  ASSERT_TRUE(Rename(at("sub/made/r.txt"), at("x.lnk")).ok());  // the link is replaced
  EXPECT_TRUE(IsRegularFile(at("x.lnk")));
  ASSERT_TRUE(RemoveEntry(at("x.lnk")).ok());
  ASSERT_TRUE(RemoveEntry(at("dangle")).ok());  // the link itself
  EXPECT_EQ(platform::testing::TreeListing(dir / "outside"), before);
  EXPECT_EQ(platform::testing::TreeListing(game / "sub"),
            (std::map<std::string, std::string>{{"made", "<folder>"}, {"x.txt", "inside"}}));
}

// Another program swaps a folder for a link to an outside folder and back, as fast as it can,
// while names below it are read, written, appended to, renamed, made and removed: whatever
// moment each lands in, nothing outside is read or written.
TEST_P(Beneath, AFolderSwappedForALinkMeanwhileLeadsNowhere) {
  TempDir dir;
  const fs::path game = dir / "game";
  platform::testing::WriteBytes(dir / "outside/x.txt", "OUTSIDE");
  platform::testing::WriteBytes(game / "sub/x.txt", "inside");
  fs::create_directory_symlink(dir / "outside", game / "swap");
  const auto before = platform::testing::TreeListing(dir / "outside");
  auto at = [&](const std::string& below) { return InsidePath(game, game / below); };

  std::atomic<bool> stop{false};
  std::atomic<long> swaps{0};
  std::thread swapper([&] {
    while (!stop) {
      // One step exchanges the folder and the link: "sub" is the one, then the other.
      if (::renameat2(AT_FDCWD, (game / "sub").c_str(), AT_FDCWD, (game / "swap").c_str(),
                      RENAME_EXCHANGE) == 0) {
        ++swaps;
      }
    }
  });
  int reads = 0, writes = 0;
  for (int i = 0; i < 3000; ++i) {
    // Every other round keeps its folders open, as a command of many files does.
    std::optional<FolderScope> scope;
    if (i % 2 != 0) scope.emplace();
    const std::string mine = "sub/f" + std::to_string(i % 7);
    if (auto read = ReadCheckedFile(at("sub/x.txt"), 64); read.ok()) {
      EXPECT_EQ(*read, "inside");
      ++reads;
    }
    if (WriteFileAtomic(at(mine), "w", fs::perms::owner_all, Durability::kRefetchable).ok())
      ++writes;
    (void)AppendFile(at(mine + ".log"), "a");
    (void)MakeFolder(at(mine + ".d"));
    (void)RemoveEntry(at(mine + ".d"));
    (void)Rename(at(mine), at(mine + ".r"));
    (void)SetFileTimes(at(mine + ".r"), 7);
    (void)RemoveEntry(at(mine + ".r"));
  }
  stop = true;
  swapper.join();
  EXPECT_GT(swaps.load(), 0);
  EXPECT_GT(reads, 0);
  EXPECT_GT(writes, 0);
  EXPECT_EQ(platform::testing::TreeListing(dir / "outside"), before);
  EXPECT_NE(ModifiedSecond(dir / "outside/x.txt"), 7);
}

// A scope keeps the folders it opened, but never past what happens to them through here: a folder
// removed or renamed and made again is written in as the new one, however many folders it met.
TEST_P(Beneath, AScopeKeepsFoldersButNotTheOnesThatGo) {
  TempDir dir;
  const fs::path game = dir / "game";
  platform::testing::WriteBytes(dir / "outside/x.txt", "OUTSIDE");
  fs::create_directories(game / "sub");
  fs::create_directory_symlink(dir / "outside", game / "out");
  auto at = [&](const std::string& below) { return InsidePath(game, game / below); };
  const FolderScope scope;

  ASSERT_TRUE(WriteFileAtomic(at("sub/a.txt"), "a").ok());
  EXPECT_EQ(*ReadCheckedFile(at("sub/a.txt"), 8), "a");
  EXPECT_FALSE(ReadCheckedFile(at("out/x.txt"), 8).ok());
  EXPECT_FALSE(WriteFileAtomic(at("out/new.txt"), "new").ok());

  ASSERT_TRUE(RemoveEntry(at("sub/a.txt")).ok());
  ASSERT_TRUE(RemoveEntry(at("sub")).ok());
  ASSERT_TRUE(MakeFolder(at("sub")).ok());
  ASSERT_TRUE(WriteFileAtomic(at("sub/b.txt"), "b").ok());
  ASSERT_TRUE(Rename(at("sub"), at("moved")).ok());
  ASSERT_TRUE(MakeFolder(at("sub")).ok());
  ASSERT_TRUE(WriteFileAtomic(at("sub/c.txt"), "c").ok());
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 12; ++i) {
      const std::string folder = "f" + std::to_string(i);
      if (round == 0) {
        ASSERT_TRUE(MakeFolder(at(folder)).ok());
      }
      ASSERT_TRUE(AppendFile(at(folder + "/x"), folder).ok());
    }
  }
  EXPECT_EQ(platform::testing::ReadBytes(game / "moved/b.txt"), "b");
  EXPECT_EQ(platform::testing::ReadBytes(game / "sub/c.txt"), "c");
  EXPECT_FALSE(fs::exists(game / "sub/b.txt"));
  EXPECT_EQ(platform::testing::ReadBytes(game / "f11/x"), "f11f11");
  EXPECT_EQ(platform::testing::TreeListing(dir / "outside"),
            (std::map<std::string, std::string>{{"x.txt", "OUTSIDE"}}));
}

TEST(Files, FreeSpaceIsReported) {
  TempDir dir;
  auto space = FreeDiskSpace(dir.path());
  ASSERT_TRUE(space.ok());
  EXPECT_GT(*space, 0u);
}

}  // namespace
}  // namespace platform::files
