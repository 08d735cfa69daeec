#include "platform/files.h"

#include <gtest/gtest.h>

#include "platform/testing.h"

namespace platform::files {
namespace {

using platform::testing::TempDir;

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
  ASSERT_TRUE(WriteFileAtomic(dir / "secret", "x", fs::perms::owner_read | fs::perms::owner_write).ok());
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

TEST(Files, FreeSpaceIsReported) {
  TempDir dir;
  auto space = FreeDiskSpace(dir.path());
  ASSERT_TRUE(space.ok());
  EXPECT_GT(*space, 0u);
}

}  // namespace
}  // namespace platform::files
