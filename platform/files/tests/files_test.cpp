#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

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

TEST(Files, FreeSpaceIsReported) {
  TempDir dir;
  auto space = FreeDiskSpace(dir.path());
  ASSERT_TRUE(space.ok());
  EXPECT_GT(*space, 0u);
}

}  // namespace
}  // namespace platform::files
