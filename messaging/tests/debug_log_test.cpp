#include "messaging/debug_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "messaging/request_router.h"
#include "platform/clock.h"
#include "platform/testing.h"

namespace messaging {
namespace {

namespace fs = std::filesystem;
using platform::testing::ReadBytes;
using platform::testing::WriteBytes;

// 1700000000 is 13 minutes and 20 seconds past the hour (UTC).
constexpr std::time_t kNow = 1700000000;
const std::string kStamp = "13:20 0ms         ";  // padded to 18 columns

class DebugLogTest : public ::testing::Test {
 protected:
  platform::testing::TempDir folder_;
  platform::testing::ScopedCurrentDir cwd_{folder_.path()};
  platform::clock::FakeWallTime wall_{kNow};
  DebugLog log_;
};

TEST_F(DebugLogTest, StaysOffWithoutTheSwitchFileAndOnOnceItWasSeen) {
  log_.CheckSwitch();
  log_.Write("%s\n", "lost");
  EXPECT_FALSE(fs::exists(folder_ / "s.log"));
  WriteBytes(folder_ / "DoLog.dat", "");  // the host's file names ignore case
  log_.CheckSwitch();
  EXPECT_TRUE(log_.on());
  fs::remove(folder_ / "DoLog.dat");
  log_.CheckSwitch();
  EXPECT_TRUE(log_.on());
}

TEST_F(DebugLogTest, RoutedRequestsAndAnswersGiveExactOwnerOnlyLines) {
  WriteBytes(folder_ / "dolog.dat", "");
  log_.CheckSwitch();
  platform::testing::TempDir no_libraries;
  platform::dynlib::SystemLoader loader(no_libraries.path());
  RequestRouter router(loader, log_);
  router.RouteRequest(nullptr, "TW|open&a b&x\\26y|LW_key&secret", true);
  wall_.Set(kNow + 61);
  router.RouteRequest(nullptr, "get", false);
  EXPECT_EQ(ReadBytes(folder_ / "s.log"),
            kStamp + "TW|open&a b&x\\26y|LW_key&***\n" + "14:21 0ms         " + "|get\n");
  EXPECT_EQ(fs::status(folder_ / "s.log").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(DebugLogTest, AnswerKeysAreMaskedAndOtherCommandsKept) {
  WriteBytes(folder_ / "dolog.dat", "");
  log_.CheckSwitch();
  CommandList answer;
  answer.AddCommand("LW_key");
  answer.AddArgument("new-key", 7);
  answer.AddArgument("25", 2);
  answer.AddCommand("LW_show");
  answer.AddArgument("<p>", 3);
  log_.WriteList("-->%s\n", answer);
  EXPECT_EQ(ReadBytes(folder_ / "s.log"), kStamp + "-->|LW_key&***&***|LW_show&<p>\n");
}

TEST_F(DebugLogTest, OverlongTextIsLoggedAsTooLongAndOverlongLinesKeepTheirEnd) {
  WriteBytes(folder_ / "dolog.dat", "");
  log_.CheckSwitch();
  CommandList list;
  list.AddCommand("get");
  std::string big(kLogLineSize, 'x');
  list.AddArgument(big.data(), static_cast<int>(big.size()));
  log_.WriteList("%s\n", list);
  log_.Write("%s\n", big.c_str());
  std::string expected_cut = kStamp + big.substr(0, kLogLineSize - 1 - kLogTimeColumns - 1) + "\n";
  EXPECT_EQ(ReadBytes(folder_ / "s.log"), kStamp + "too long...\n" + expected_cut);
}

// A log past its size moves to the previous file, replacing the one before: every line lands
// whole in one of the two, the newest in order, and neither outgrows the size.
TEST_F(DebugLogTest, TheLogRotatesAtItsSizeKeepingOnePreviousFile) {
  WriteBytes(folder_ / "dolog.dat", "");
  log_.CheckSwitch();
  const std::string body(4000, 'b');
  const int per_file = static_cast<int>(kLogRotateBytes / (kStamp.size() + 10 + body.size()));
  const int lines = 2 * per_file + per_file / 2;
  for (int i = 0; i < lines; ++i) log_.Write("%08d %s\n", i, body.c_str());
  const std::string current = ReadBytes(folder_ / kLogFileName);
  const std::string previous = ReadBytes(folder_ / kPreviousLogFileName);
  EXPECT_LE(current.size(), kLogRotateBytes);
  EXPECT_LE(previous.size(), kLogRotateBytes);
  // The newest lines, the last one last, and the line before the current file's first is the
  // previous file's last.
  auto number_at = [&](const std::string& text, std::size_t at) {
    return std::stoi(text.substr(at + kStamp.size(), 8));
  };
  const std::size_t line_size = kStamp.size() + 10 + body.size();
  ASSERT_EQ(current.size() % line_size, 0u);
  ASSERT_EQ(previous.size() % line_size, 0u);
  EXPECT_EQ(number_at(current, current.size() - line_size), lines - 1);
  EXPECT_EQ(number_at(previous, previous.size() - line_size) + 1, number_at(current, 0));
  EXPECT_EQ(number_at(current, 0) - number_at(previous, 0),
            static_cast<int>(previous.size() / line_size));
  EXPECT_EQ(fs::status(folder_ / kPreviousLogFileName).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  // Killed right after a rotation (no current file yet): the next line starts it, the previous
  // file stays as it was.
  fs::remove(folder_ / kLogFileName);
  log_.Write("%s\n", "after");
  EXPECT_EQ(ReadBytes(folder_ / kLogFileName), kStamp + "after\n");
  EXPECT_EQ(ReadBytes(folder_ / kPreviousLogFileName), previous);
}

}  // namespace
}  // namespace messaging
