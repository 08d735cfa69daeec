/*
 * Checks the R-file calls on real files in a temporary folder that each test makes its current
 * one, so relative paths resolve there. What the calls write is read back both directly and
 * through the calls, and failures are compared with their fixed return values. Where the open-file
 * counter is checked, it is compared with its value at the start of the test, as the whole process
 * shares it.
 */
#include <gtest/gtest.h>

#include <string>

#include "outside/host_rfiles/host_rfiles.h"
#include "platform/testing.h"

namespace {

class RFilesTest : public ::testing::Test {
 protected:
  platform::testing::TempDir folder_;
  // Declared after folder_ because members are initialised in order and this one needs its path.
  platform::testing::ScopedCurrentDir cwd_{folder_.path()};
};

TEST_F(RFilesTest, WritesSeeksAndReadsBackWhateverTheCase) {
  platform::testing::WriteBytes(folder_ / "Internet/Cash/keep.txt", "");
  long before = host_rfiles::OpenFiles();
  RFile out = RRewrite("internet\\CASH\\new.bin");
  ASSERT_NE(out, kBadRFile);
  EXPECT_EQ(RBlockWrite(out, "hello world", 11), 11);
  EXPECT_EQ(host_rfiles::OpenFiles(), before + 1);
  // Closing flushes the stdio buffer, so the direct read below sees all 11 bytes.
  RClose(out);
  EXPECT_EQ(platform::testing::ReadBytes(folder_ / "Internet/Cash/new.bin"), "hello world");

  RFile in = RReset("Internet/Cash/NEW.BIN");
  ASSERT_NE(in, kBadRFile);
  EXPECT_EQ(RFileSize(in), 11);
  ASSERT_TRUE(RSeek(in, 6));
  // Offset 6 of 11 leaves 5 bytes; the zeroed rest of the buffer ends the string compared below.
  char buffer[16] = {};
  EXPECT_EQ(RBlockRead(in, buffer, 16), 5);
  EXPECT_EQ(std::string(buffer), "world");
  EXPECT_FALSE(RSeek(in, -1));
  RClose(in);
  EXPECT_EQ(host_rfiles::OpenFiles(), before);
}

TEST_F(RFilesTest, FailuresGiveTheFailureValue) {
  platform::testing::WriteBytes(folder_ / "Internet/a.zep", "x");
  for (const char* path : {"missing.zep", "Internet", "", "nofolder\\x.bin"}) {
    EXPECT_EQ(RReset(path), kBadRFile) << path;
  }
  EXPECT_EQ(RRewrite("Internet"), kBadRFile);
  EXPECT_EQ(RRewrite("nofolder\\x.bin"), kBadRFile);
  EXPECT_EQ(RReset(nullptr), kBadRFile);
  EXPECT_EQ(RFileSize(kBadRFile), -1);
  char byte = 0;
  EXPECT_EQ(RBlockRead(kBadRFile, &byte, 1), 0);
  EXPECT_EQ(RBlockWrite(kBadRFile, &byte, 1), 0);
  EXPECT_FALSE(RSeek(kBadRFile, 0));
  RClose(kBadRFile);
  RClose(nullptr);
}

// A named pipe where a file is expected opens neither way, and nothing waits for its other end.
TEST_F(RFilesTest, PipesAreRefusedWithoutWaiting) {
  platform::testing::MakeFifo(folder_ / "pipe.bmp");
  long before = host_rfiles::OpenFiles();
  EXPECT_TRUE(platform::testing::EndsWithoutAWriter(folder_ / "pipe.bmp", [] {
    EXPECT_EQ(RReset("PIPE.BMP"), kBadRFile);
    EXPECT_EQ(RRewrite("pipe.bmp"), kBadRFile);
  }));
  EXPECT_EQ(host_rfiles::OpenFiles(), before);
}

}  // namespace
