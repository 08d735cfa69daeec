/*
 * Checks R-file reads and the host's two leak counters against real files in a temporary folder.
 * Each test compares a counter with its own starting value, so blocks or files already open don't
 * matter.
 */
#include <gtest/gtest.h>

#include <string>

#include "outside/ravelin2_host/ravelin2_host.h"
#include "platform/testing.h"

namespace {

using platform::testing::WriteBytes;

class RFilesTest : public ::testing::Test {
 protected:
  // Must stay declared before cwd_, which is built from its path and destroyed first.
  platform::testing::TempDir folder_;
  platform::testing::ScopedCurrentDir cwd_{folder_.path()};
};

TEST_F(RFilesTest, ReadsWholeFilesByWindowsPathWhateverTheCase) {
  // The explicit length 4 keeps the embedded NUL; the bare literal would end after "a".
  WriteBytes(folder_ / "Internet/Res/Page.zep", std::string("a\0b\n", 4));
  long open_before = ravelin2_host::OpenFiles();
  RFile file = RReset("internet\\res\\PAGE.ZEP");
  ASSERT_NE(file, kBadRFile);
  EXPECT_EQ(ravelin2_host::OpenFiles(), open_before + 1);
  ASSERT_EQ(RFileSize(file), 4);
  char buffer[8] = {};
  EXPECT_EQ(RBlockRead(file, buffer, 8), 4);
  EXPECT_EQ(std::string(buffer, 4), std::string("a\0b\n", 4));
  EXPECT_EQ(RBlockRead(file, buffer, 8), 0);
  RClose(file);
  EXPECT_EQ(ravelin2_host::OpenFiles(), open_before);
}

TEST_F(RFilesTest, WhatCannotBeOpenedGivesMinusOne) {
  WriteBytes(folder_ / "Internet/Res/a.zep", "x");
  long open_before = ravelin2_host::OpenFiles();
  // Two of these paths name folders that exist, not missing files.
  for (const char* path : {"missing.zep", "Internet\\Res", "Internet", ""})
    EXPECT_EQ(RReset(path), kBadRFile) << path;
  EXPECT_EQ(RReset(nullptr), kBadRFile);
  EXPECT_EQ(RFileSize(kBadRFile), -1);
  char byte;
  EXPECT_EQ(RBlockRead(kBadRFile, &byte, 1), 0);
  RClose(kBadRFile);
  EXPECT_EQ(ravelin2_host::OpenFiles(), open_before);
}

TEST(RavelinHeap, CountsBlocks) {
  long before = ravelin2_host::LiveBlocks();
  void* block = _ExMalloc(16);
  // Growing from 16 to 4096 bytes may move the block, yet it still counts once.
  block = _ExRealloc(block, 4096);
  EXPECT_EQ(ravelin2_host::LiveBlocks(), before + 1);
  _ExFree(block);
  _ExFree(nullptr);
  EXPECT_EQ(ravelin2_host::LiveBlocks(), before);
}

}  // namespace
