// The room the browser's page files take, on the library's real command paths: answers fill the
// cache, pages save their cookies, and the game's own files stand beside them.
#include "sxpbrowser/pages/page_disk.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "messaging/command_list.h"
#include "messaging/debug_log.h"
#include "outside/engine_host/gp_format.h"
#include "platform/testing.h"
#include "sxpbrowser/commands/lw_commands.h"
#include "sxpbrowser/commands/tests/commands_fixture.h"
#include "sxpbrowser/page_data.h"
#include "sxpbrowser/transfers/downloads.h"

namespace sxpbrowser::testing {
namespace {

namespace fs = std::filesystem;
using platform::testing::ReadBytes;
using platform::testing::ScopedEnv;
using platform::testing::WriteBytes;

constexpr std::size_t kKiB = 1024;

class PageDiskTest : public CommandsTest {
 protected:
  PageDiskTest() {
    fs::create_directories(dir_ / "Internet" / "dnl");
    fs::create_directories(dir_ / "Internet" / "Cash" / "Cookies");
  }
  ~PageDiskTest() override { ClearDownloads(); }

  // One answer that delivers `data` as cache file `name`.
  static void Deliver(const std::string& name, const std::string& data) {
    messaging::CommandList answer;
    answer.AddCommand("LW_cfile");
    answer.AddArgument(data.data(), static_cast<int>(data.size()));
    answer.AddArgument(name.c_str(), static_cast<int>(name.size()) + 1);
    answer.AddArgument("25", 3);
    ProcessAnswerCommands(answer);
  }
  static void Deliver(const std::string& name, std::size_t bytes, char fill = 'x') {
    Deliver(name, std::string(bytes, fill));
  }
  // One answer that sets persistent variable `name` (made when missing) to `value`.
  static void SetVariable(const std::string& name, const std::string& value) {
    messaging::CommandList answer;
    answer.AddCommand("LW_gvar");
    answer.AddArgument(name.c_str(), static_cast<int>(name.size()) + 1);
    answer.AddArgument(value.c_str(), static_cast<int>(value.size()) + 1);
    answer.AddArgument("25", 3);
    ProcessAnswerCommands(answer);
  }
  fs::path Cookie(const std::string& name) const { return Cache("Cookies") / name; }
  // The text a cookie file holds, up to its first NUL.
  std::string CookieText(const std::string& name) const {
    const std::string bytes = ReadBytes(Cookie(name));
    return bytes.substr(0, bytes.find('\0'));
  }
  // The log the browser writes while "dolog.dat" is there.
  void StartLog() {
    WriteBytes(dir_ / "dolog.dat", "");
    messaging::GlobalLog().CheckSwitch();
  }
  std::string Log() const { return ReadBytes(dir_ / "s.log"); }

  ScopedEnv root_{"CASTELLAN_ROOT", (dir_ / "root").string()};
  ScopedEnv quota_{"CASTELLAN_PAGE_DISK_MB", "1"};
};

// The files the game ships under Internet\ never count: with far more of them than the quota,
// cache files and cookies are written as on an empty disk. The game files are sparse, so the
// test writes nearly nothing.
TEST_F(PageDiskTest, TheGamesOwnFilesNeverCount) {
  platform::testing::TempDir game;
  fs::create_directories(game / "Internet" / "Cash");
  for (const char* folder : {"Res", "pix"}) {
    fs::create_directories(game / "Internet" / folder);
    const fs::path file = game / "Internet" / folder / "shipped.gp";
    WriteBytes(file, "");
    fs::resize_file(file, std::uintmax_t{260} << 20);
  }
  ScopedGameFolder in_game{game.path()};
  OpenPage("s");
  Deliver("news.zep", 900 * kKiB);
  EXPECT_EQ(fs::file_size(game / "Internet" / "Cash" / "news.zep"), 900 * kKiB);
  SetVariable("%GV_NAME", "Arundel");
  CloseAllBrowsers();
  const std::string cookie = ReadBytes(game / "Internet" / "Cash" / "Cookies" / "%GV_NAME");
  EXPECT_EQ(cookie.size(), 512u);
  EXPECT_EQ(cookie.substr(0, 7), "Arundel");
  EXPECT_EQ(fs::file_size(game / "Internet" / "Res" / "shipped.gp"), std::uintmax_t{260} << 20);
}

// A full cache gives way file by file, the least recently used first (a page reading a file uses
// it), so the new file lands; every cookie, the sealed upload account among them, is saved
// whatever the cache holds, and none is ever removed to make room.
TEST_F(PageDiskTest, AFullCacheGivesWayAndKeepsEveryCookie) {
  OpenPage("s");
  // "a" holds a tagged text that matches nothing in the page: reading it changes nothing.
  for (const char* name : {"a", "b", "c"}) Deliver(name, 300 * kKiB, '<');
  Answer("TW|LW_file&Internet/Cash/a&25");  // read: "a" is now the latest used
  for (int i = 0; i < 40; ++i)
    SetVariable("%GV_S" + std::to_string(i), "setting " + std::to_string(i));
  SetVariable("%GV_VE_FTP_NAME", "player:secret@ftp.example/up/");

  Deliver("d", 300 * kKiB);
  EXPECT_FALSE(fs::exists(Cache("b")));
  for (const char* kept : {"a", "c", "d"}) EXPECT_TRUE(fs::exists(Cache(kept))) << kept;

  Deliver("big", 1000 * kKiB);  // all but the room of the newest file goes
  EXPECT_EQ(fs::file_size(Cache("big")), 1000 * kKiB);
  for (const char* gone : {"a", "c", "d"}) EXPECT_FALSE(fs::exists(Cache(gone))) << gone;

  CloseAllBrowsers();
  for (int i = 0; i < 40; ++i) {
    EXPECT_EQ(CookieText("%GV_S" + std::to_string(i)), "setting " + std::to_string(i));
  }
  EXPECT_TRUE(fs::exists(Cookie("%GV_VE_FTP_NAME")));
  EXPECT_EQ(ReadCookieValue("%GV_VE_FTP_NAME").value_or("").substr(0, 29),
            "player:secret@ftp.example/up/");
}

// A picture a page shows is a use of its cache file too: it outlasts files delivered after it.
TEST_F(PageDiskTest, AShownPictureIsKeptLonger) {
  OpenPage("s");
  constexpr int kSide = 390;  // one frame of about 300 KiB
  Deliver("logo.g17",
          engine_host::gp::Encode({{kSide, kSide, std::vector<std::uint16_t>(kSide * kSide, 0)}}));
  Deliver("b", 300 * kKiB);
  Deliver("c", 300 * kKiB);
  ASSERT_NE(browser_->LoadPicture("TW*logo"), -1);
  Deliver("d", 300 * kKiB);
  EXPECT_TRUE(fs::exists(Cache("logo.g17")));
  EXPECT_FALSE(fs::exists(Cache("b")));
  EXPECT_TRUE(fs::exists(Cache("c")));
}

// What a page still shows and what a download is still writing stay, however old: the back
// source that the page's "back" link leads to, and the ".open" file of a running download.
TEST_F(PageDiskTest, FilesInUseStayWhileTheCacheGivesWay) {
  ZepPage* page = OpenPage("<first page>");
  Answer("TW|LW_show&second page&25");
  ASSERT_NE(page->backFile[0], '\0');
  const fs::path back = dir_ / page->backFile;
  ASSERT_TRUE(fs::exists(back));

  std::string name = "maps/big.bin", server = "TW", local = "map";
  StartDownloadInternetFile(name.data(), server.data(), local.data());
  Answer("TW|LW_dfp&map&\\00\\00\\00\\00\\05\\00\\00\\00hello&25");
  const fs::path open = dir_ / "Internet" / "dnl" / "map.open";
  ASSERT_EQ(ReadBytes(open), "hello");

  for (int i = 0; i < 6; ++i) Deliver("fill" + std::to_string(i), 400 * kKiB);
  EXPECT_TRUE(fs::exists(back));
  EXPECT_EQ(ReadBytes(open), "hello");
  EXPECT_TRUE(fs::exists(Cache("fill5")));
  EXPECT_FALSE(fs::exists(Cache("fill3")));

  // A file that cannot fit beside what is in use is refused whole and removes nothing.
  Deliver("huge", 1020 * kKiB);
  EXPECT_FALSE(fs::exists(Cache("huge")));
  EXPECT_TRUE(fs::exists(Cache("fill5")));
}

// What the cache holds is listed from the disk at the first write under a game folder, in the
// order the files were last written: a cache left by an earlier run gives way oldest first.
TEST_F(PageDiskTest, AnEarlierRunsCacheGivesWayOldestFirst) {
  platform::testing::TempDir game;
  fs::create_directories(game / "Internet" / "Cash" / "Cookies");
  const auto now = fs::file_time_type::clock::now();
  for (int i = 0; i < 3; ++i) {
    const fs::path file = game / "Internet" / "Cash" / ("old" + std::to_string(i));
    WriteBytes(file, std::string(300 * kKiB, 'o'));
    // written 3, 2 and 1 hours ago, in the reverse order of their names
    fs::last_write_time(file, now - std::chrono::hours(3 - i));
  }
  WriteBytes(game / "Internet" / "Cash" / "Cookies" / "%GV_KEPT", "kept");
  ScopedGameFolder in_game{game.path()};
  OpenPage("s");
  Deliver("new", 300 * kKiB);
  EXPECT_FALSE(fs::exists(game / "Internet" / "Cash" / "old0"));
  EXPECT_TRUE(fs::exists(game / "Internet" / "Cash" / "old1"));
  EXPECT_TRUE(fs::exists(game / "Internet" / "Cash" / "old2"));
  EXPECT_TRUE(fs::exists(game / "Internet" / "Cash" / "new"));
  EXPECT_EQ(ReadBytes(game / "Internet" / "Cash" / "Cookies" / "%GV_KEPT"), "kept");
}

// Persistent variables are saved when the Cookies folder is missing: it is made. When it cannot
// be, the lost save is logged.
TEST_F(PageDiskTest, TheCookieFolderIsMadeWhenMissing) {
  StartLog();
  fs::remove_all(Cache("Cookies"));
  OpenPage("s");
  SetVariable("%GV_LEVEL", "7");
  CloseAllBrowsers();
  EXPECT_EQ(CookieText("%GV_LEVEL"), "7");

  fs::remove_all(Cache("Cookies"));
  WriteBytes(Cache("Cookies"), "a file where the folder goes");
  OpenPage("s");
  SetVariable("%GV_LEVEL", "8");
  CloseAllBrowsers();
  EXPECT_NE(Log().find("cookie %GV_LEVEL not saved"), std::string::npos) << Log();
}

// Cookies keep a bound of their own: an answer cannot put more into the Cookies folder than it
// allows, and the cookies within it are still saved.
TEST_F(PageDiskTest, CookiesKeepABoundOfTheirOwn) {
  OpenPage("s");
  Deliver("Cookies\\flood", kMaxCookieBytes + 1);
  EXPECT_FALSE(fs::exists(Cookie("flood")));
  SetVariable("%GV_NAME", "Arundel");
  CloseAllBrowsers();
  EXPECT_EQ(CookieText("%GV_NAME"), "Arundel");
}

// The quota setting is a whole number of MiB from 1 up; anything else is refused on standard
// error, naming the setting, and the default holds.
TEST(PageDiskQuota, AMalformedSettingIsRefusedAndTheDefaultHolds) {
  constexpr std::uint64_t kMiB = 1 << 20;
  {
    ScopedEnv unset{"CASTELLAN_PAGE_DISK_MB", std::nullopt};
    EXPECT_EQ(PageDiskQuota(), 256 * kMiB);
  }
  for (const char* good : {"1", "7", "4096"}) {
    ScopedEnv setting{"CASTELLAN_PAGE_DISK_MB", good};
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(PageDiskQuota(), std::stoull(good) * kMiB);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  }
  for (const char* bad : {"1G", "", "-3", "abc", "0", " 5", "5 ", "+5", "99999999999999999999"}) {
    ScopedEnv setting{"CASTELLAN_PAGE_DISK_MB", bad};
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(PageDiskQuota(), 256 * kMiB) << '"' << bad << '"';
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("CASTELLAN_PAGE_DISK_MB=\"" + std::string(bad) + "\""), std::string::npos)
        << said;
  }
}

}  // namespace
}  // namespace sxpbrowser::testing
