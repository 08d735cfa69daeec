#include "sxpbrowser/page_data.h"

#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "host/engine.h"
#include "messaging/debug_log.h"
#include "outside/engine_host/gp_format.h"
#include "platform/crypto.h"
#include "sxpbrowser/library.h"
#include "sxpbrowser/pages/zep_page.h"
#include "sxpbrowser/tests/browser_fixture.h"

namespace sxpbrowser {
namespace {

namespace fs = std::filesystem;
using platform::testing::ReadBytes;
using platform::testing::WriteBytes;
using testing::BrowserTest;
using testing::Server;

class PageDataTest : public BrowserTest {
 protected:
  // The path is relative, so the folder is made in whatever folder is current once the base SetUp
  // has run. That is why the base goes first.
  void SetUp() override {
    BrowserTest::SetUp();
    fs::create_directories("Internet/Cash/Cookies");
    page_ = browser_.CreatePage("TW|open", "21");
  }

  Browser& browser_ = g_Browsers[2];
  ZepPage* page_ = nullptr;
};

// The checksum written the plain way, for bytes from 0x80.
std::uint32_t ReferenceChecksum(const std::string& text) {
  std::uint32_t a = 1, b = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // Sign extension makes 0xE9 count as -23, not 233. Added to a = 1 it wraps to 4294967274,
    // which is 203 modulo 65521.
    a += static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(text[i])));
    b += a;
    // The place of the reduction is part of the result for high bytes: each wrap at 2^32 shifts
    // the remainder by 225, so reducing at other points would give another sum.
    if ((i + 1) % 5552 == 0) a %= 65521, b %= 65521;
  }
  return ((b % 65521) << 16) | (a % 65521);
}

// Below 0x80 signed and unsigned bytes are equal, so zlib can be the reference. For "abc", a =
// 1+97+98+99 = 295 (0x127) and b = 98+196+295 = 589 (0x24D). Null counts as empty text, which
// gives the starting value 1.
TEST(StringChecksum, MatchesAdler32For7BitText) {
  EXPECT_EQ(StringChecksum(nullptr), 1u);
  EXPECT_EQ(StringChecksum(""), 1u);
  EXPECT_EQ(StringChecksum("abc"), 0x024D0127u);
  // The lengths sit just below, on and just above one block of 5552 bytes. 20000 covers three
  // blocks and a rest of 3344.
  for (size_t length : {1u, 5551u, 5552u, 5553u, 20000u}) {
    std::string text(length, '\x7F');
    for (size_t i = 0; i < length; i += 3) text[i] = static_cast<char>('a' + i % 26);
    uLong expected = adler32(1, reinterpret_cast<const Bytef*>(text.data()), length);
    EXPECT_EQ(StringChecksum(text.c_str()), expected) << length;
  }
}

TEST(StringChecksum, TakesHighBytesAsSigned) {
  for (size_t length : {1u, 300u, 5552u, 12000u}) {
    std::string text(length, '\xFF');
    // Even places get 0x80 to 0xE2 and odd ones stay 0xFF. No byte is zero, so the text is read to
    // its full length.
    for (size_t i = 0; i < length; i += 2) text[i] = static_cast<char>(0x80 + i % 100);
    EXPECT_EQ(StringChecksum(text.c_str()), ReferenceChecksum(text)) << length;
  }
  // The signed sum of this one byte is 0x00CB00CB, while zlib's unsigned one is 0x00EA00EA. High
  // bytes therefore must not be handed to adler32.
  EXPECT_NE(StringChecksum("\xE9"), adler32(1, reinterpret_cast<const Bytef*>("\xE9"), 1));
}

TEST_F(PageDataTest, CookieRoundTripStoresTheWholeZeroFilledBuffer) {
  char* value = page_->GetOrAddVariable("%GV_NAME", 512);
  std::strcpy(value, "Alice");
  page_->SaveCookies();
  std::string stored = ReadBytes("Internet/Cash/Cookies/%GV_NAME");
  // The file has the size asked for the variable, not the length of the text: 5 letters and 507
  // zeros make 512.
  ASSERT_EQ(stored.size(), 512u);
  EXPECT_EQ(stored, std::string("Alice") + std::string(507, '\0'));

  ZepPage* other = g_Browsers[3].CreatePage("TW|open", "31");
  EXPECT_STREQ(other->GetOrAddVariable("%GV_NAME", 512), "Alice");  // at once, from the file
}

TEST_F(PageDataTest, CookieNamesThatCouldLeaveTheFolderAreNotStored) {
  for (const char* name :
       {"%GV_..", "%GV_a/b", "%GV_a\\b", "%GV_..\\..\\x", "%GV_a b", "%GV_x:y", "%GV_\xC3\xA9"}) {
    // A bad name still gets a usable variable on the page; the refusal comes only when the cookies
    // are saved.
    std::strcpy(page_->GetOrAddVariable(name, 16), "v");
  }
  std::strcpy(page_->GetOrAddVariable("%GV_ok-1.x_Y", 16), "v");
  page_->SaveCookies();
  int files = 0;
  // The search goes through subfolders because a name such as "%GV_a/b" could end up in one. The
  // key file is no cookie and is left out of the count.
  for (const auto& entry : fs::recursive_directory_iterator(".")) {
    if (entry.is_regular_file() && entry.path().filename() != "protect.key") ++files;
  }
  EXPECT_EQ(files, 1);
  EXPECT_TRUE(fs::exists("Internet/Cash/Cookies/%GV_ok-1.x_Y"));
}

TEST_F(PageDataTest, UploadAccountCookieIsSealedAndAPlainOneStillReads) {
  const char* name = kProtectedCookieName;
  const std::string file = std::string("Internet/Cash/Cookies/") + name;
  // Written before the variable is first asked for, since that is when the value is read from the
  // file.
  WriteBytes(file, "me:oldpass@ftp.example/up");
  // A page holds the account without its password: nothing can show it.
  char* value = page_->GetOrAddVariable(name, 64);
  EXPECT_STREQ(value, "me:***@ftp.example/up");

  // A real password in place of the stars replaces the stored one, here "oldpass".
  std::strcpy(value, "me:secret@ftp.example/up");
  page_->SaveCookies();
  std::string stored = ReadBytes(file);
  EXPECT_TRUE(platform::crypto::IsProtected(stored));
  EXPECT_EQ(stored.find("secret"), std::string::npos);
  fs::perms perms = fs::status(file).permissions();
  EXPECT_EQ(perms & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
  // Comparing through c_str() stops at the first zero, so zeros that fill up the value do not
  // matter.
  EXPECT_EQ(ReadCookieValue(name)->c_str(), std::string("me:secret@ftp.example/up"));

  // Another page shows it masked; saved unchanged, or with only the folder changed, the stored
  // password stays. It never goes along to another host.
  ZepPage* other = g_Browsers[3].CreatePage("TW|open", "31");
  char* shown = other->GetOrAddVariable(name, 64);
  EXPECT_STREQ(shown, "me:***@ftp.example/up");
  other->SaveCookies();
  EXPECT_EQ(ReadCookieValue(name)->c_str(), std::string("me:secret@ftp.example/up"));
  // Login and host are unchanged, so the stars are replaced by the stored "secret" and only the
  // folder differs.
  std::strcpy(shown, "me:***@ftp.example/down");
  other->SaveCookies();
  EXPECT_EQ(ReadCookieValue(name)->c_str(), std::string("me:secret@ftp.example/down"));
  // With a new host the stars are stored as they stand. The old password is gone from the cookie
  // afterwards, so going back to the first host would not bring it back.
  std::strcpy(shown, "me:***@ftp.mirror.example/up");
  other->SaveCookies();
  EXPECT_EQ(ReadCookieValue(name)->c_str(), std::string("me:***@ftp.mirror.example/up"));
}

TEST_F(PageDataTest, OverlongNamesStayInsideTheirBuffers) {
  std::string name = "%" + std::string(100, 'n');
  char* value = page_->GetOrAddVariable(name.c_str(), 8);
  // The name has 101 characters and is kept with 47, yet asking with the full name must find the
  // same variable. A lookup comparing uncut names would miss it.
  EXPECT_EQ(page_->FindVariable(name.c_str()), value);
  EXPECT_EQ(std::strlen(page_->variables[0].name), 47u);
  DataTable* table = browser_.AddTable(std::string(40, 't').c_str());
  EXPECT_EQ(std::strlen(table->name), 15u);
  std::string reference = "TW*" + std::string(400, 'r');
  // The answer is -1 because the picture is not there yet, but an entry is made all the same, with
  // its 403-character reference cut to 255.
  EXPECT_EQ(browser_.LoadPicture(reference.c_str()), -1);
  EXPECT_EQ(std::strlen(browser_.pictures[0].reference), 255u);
}

TEST_F(PageDataTest, RowChecksumsSkipExcludedColumns) {
  DataTable* table = browser_.AddTable("t");
  table->SetColumns(2);
  table->rows = 1;
  // Cells lie in one flat array, row after row, with a separately allocated text for each: one row
  // of two columns needs two pointers.
  table->cells = static_cast<char**>(_ExMalloc(2 * sizeof(char*)));
  for (int i = 0; i < 2; ++i) {
    table->cells[i] = static_cast<char*>(_ExMalloc(2));
    std::strcpy(table->cells[i], i == 0 ? "a" : "b");
  }
  // A row's checksum runs over its cell texts joined without a separator, so "a" and "b" count as
  // "ab".
  EXPECT_EQ(table->RowChecksum(0), StringChecksum("ab"));
  table->exclude[0] = 1;
  EXPECT_EQ(table->RowChecksum(0), StringChecksum("b"));
  table->exclude[1] = 1;
  // With every column excluded the text is empty and the sum is 1. A row past the end gives 0
  // instead, which tells the two cases apart.
  EXPECT_EQ(table->RowChecksum(0), 1u);
  EXPECT_EQ(table->RowChecksum(1), 0u);

  table->SetColumns(3);  // rows no longer line up: dropped
  EXPECT_EQ(table->rows, 0);
  EXPECT_EQ(table->cells, nullptr);
}

TEST_F(PageDataTest, GettblCarriesNameRowCountAndRowChecksums) {
  DataTable* table = browser_.AddTable("players");
  table->SetColumns(1);
  table->rows = 3;
  table->cells = static_cast<char**>(_ExMalloc(3 * sizeof(char*)));
  for (int i = 0; i < 3; ++i) {
    table->cells[i] = static_cast<char*>(_ExMalloc(2));
    table->cells[i][0] = static_cast<char>('a' + i);
    table->cells[i][1] = 0;
  }
  browser_.AddTable("empty");

  // While a game is running the call is dropped, not put off: no request turns up after the flag
  // is cleared.
  GameInProgress = true;
  browser_.RequestTable("players", "TW");
  GameInProgress = false;
  EXPECT_TRUE(Server("TW").requests.empty());

  browser_.RequestTable("players", "TW");
  browser_.RequestTable("empty", "TW");
  ASSERT_EQ(Server("TW").requests.size(), 2u);
  messaging::CommandList list;
  list.ParseText(Server("TW").requests[0].c_str());
  ASSERT_GE(list.count, 1);
  const messaging::Command& command = list.commands[0];
  EXPECT_STREQ(command.name, "GETTBL");
  ASSERT_GE(command.argc, 3);
  // Text arguments carry their closing zero, so "players" is 8 bytes and "3" is 2.
  EXPECT_EQ(std::string(command.args[0], command.arglens[0]), std::string("players", 8));
  EXPECT_EQ(std::string(command.args[1], command.arglens[1]), std::string("3", 2));
  // Three rows of 4 bytes each. The second row's sum starts at byte 4 and is copied out, as the
  // argument need not be aligned for a 32-bit read.
  ASSERT_EQ(command.arglens[2], 12);
  std::uint32_t second;
  std::memcpy(&second, command.args[2] + 4, 4);
  EXPECT_EQ(second, StringChecksum("b"));

  // Parsing again refills the list, so the reference taken above now shows the second request. A
  // table without rows sends an empty checksum argument.
  list.ParseText(Server("TW").requests[1].c_str());
  EXPECT_EQ(list.commands[0].arglens[2], 0);
}

TEST_F(PageDataTest, RemotePictureIsRequestedOnceAndLoadedWhenCached) {
  // The palette number takes the place of %d in the reference, so "logo%d" becomes "logo2.g17".
  CurPalette = 2;
  browser_.current = 0;
  EXPECT_EQ(browser_.LoadPicture("TW*logo%d"), -1);
  // The second call finds the entry of the first and sends nothing more, which the count of one
  // request proves.
  EXPECT_EQ(browser_.LoadPicture("TW*logo%d"), -1);
  ASSERT_EQ(Server("TW").requests.size(), 1u);
  messaging::CommandList list;
  list.ParseText(Server("TW").requests[0].c_str());
  EXPECT_STREQ(list.commands[0].name, "get");
  EXPECT_EQ(std::string(list.commands[0].args[0], list.commands[0].arglens[0]),
            std::string("logo2.g17", 10));
  EXPECT_EQ(std::string(list.commands[0].args[1], list.commands[0].arglens[1]),
            std::string("logo2.g17", 10));
  ASSERT_EQ(browser_.pictureCount, 1);
  EXPECT_STREQ(browser_.pictures[0].cacheName, "logo2.g17");
  EXPECT_GT(browser_.pictures[0].requestId, 0);
  // Bit 0 stands for page 0, the browser's current page.
  EXPECT_EQ(browser_.pictures[0].pageMask[0], 1);  // the asking page waits for it

  // Once the file is in the cache the same call ends the wait and passes the host the path with
  // backslashes and without its extension.
  WriteBytes("Internet/Cash/logo2.g17", "x");
  engine_host::ClearRecords();
  browser_.LoadPicture("TW*logo%d");
  EXPECT_EQ(browser_.pictures[0].pageMask[0], 0);
  EXPECT_EQ(engine_host::PreloadRequests(), std::vector<std::string>{"Internet\\Cash\\logo2"});
  // The palette is a global shared with the other tests of this program, so it is put back.
  CurPalette = 0;
}

TEST_F(PageDataTest, ALoadedPictureIsFoundAgainWithoutTheFileSystem) {
  WriteBytes("Internet/pix/logo.gp", engine_host::gp::Encode({{1, 1, {0}}}));
  const int package = browser_.LoadPicture("Internet\\pix\\logo");
  ASSERT_GE(package, 0);
  // The host keeps what it loaded: the second lookup asks the host only, so even the file's
  // going does not change the answer.
  std::filesystem::remove("Internet/pix/logo.gp");
  EXPECT_EQ(browser_.LoadPicture("Internet\\pix\\logo"), package);
  // Shows that the answer above came from what the host holds and is not given for any name in
  // that folder.
  EXPECT_EQ(browser_.LoadPicture("Internet\\pix\\other"), -1);
}

TEST_F(PageDataTest, LocalPicturesKeepTheirCaseAndEscapingNamesAreRefused) {
  WriteBytes("pix.G17", "x");
  WriteBytes("Internet/Cash/cached.g17", "x");
  engine_host::ClearRecords();
  // A name found as given goes to the host unchanged, capitals and extension included. "cached" is
  // not in the current folder and is found in Internet\Cash.
  browser_.LoadPicture("pix.G17");
  browser_.LoadPicture("cached");
  EXPECT_EQ(browser_.LoadPicture("missing"), -1);
  EXPECT_EQ(engine_host::PreloadRequests(),
            (std::vector<std::string>{"pix.G17", "Internet\\Cash\\cached"}));

  EXPECT_EQ(browser_.LoadPicture("TW*..\\..\\secret"), -1);
  EXPECT_EQ(browser_.LoadPicture("TW*/etc/passwd"), -1);
  EXPECT_TRUE(Server("TW").requests.empty());
  // Refused references leave no picture entry, unlike a remote one that is waiting for its answer.
  EXPECT_EQ(browser_.pictureCount, 0);
}

// Picture names from pages stay inside the game folder whatever part holds the way out, and a
// pipe in a picture's place is refused: each with a line in the log, none handed to the host.
TEST_F(PageDataTest, PictureNamesThatLeaveTheGameFolderOrNameAPipeAreRefused) {
  // The game folder lies one level down so that "../x" has a real file to reach. Otherwise a
  // refusal could not be told from a missing file.
  const fs::path game = folder_ / "game";
  fs::create_directories(game / "Internet/Cash");
  testing::ScopedGameFolder in_game(game);
  const std::string package = engine_host::gp::Encode({{1, 1, {0}}});
  // What each name would reach if it were followed.
  WriteBytes(folder_ / "x.gp", package);
  // The target for names with a drive letter, which would lead out of the game folder through
  // drive C.
  WriteBytes(folder_ / "root/drive_c/Windows/x.gp", package);
  WriteBytes(game / "sub/x.gp", package);
  WriteBytes(game / "dolog.dat", "");
  // The log is switched on by dolog.dat in the current folder, so this has to follow both the
  // scope and the file.
  messaging::GlobalLog().CheckSwitch();
  ASSERT_TRUE(messaging::GlobalLog().on());
  engine_host::ClearRecords();
  for (const char* name : {"../x", "./../x", "sub/../../x", "./C:/Windows/x", "././c:/Windows/x",
                           ".\\C:\\Windows\\x", "sub/C:/x", "./\\x", "TW*../x"}) {
    EXPECT_EQ(browser_.LoadPicture(name), -1) << name;
    EXPECT_NE(ReadBytes(game / "s.log").find("refused picture name outside"), std::string::npos)
        << name;
    // The log is removed after each name, so every name must write its own line and cannot pass on
    // an earlier one.
    fs::remove(game / "s.log");
  }
  for (const char* pipe : {"pipe.g17", "pipe.gp", "Internet/Cash/cached.g17"}) {
    platform::testing::MakeFifo(game / pipe);
    // Opening a pipe for reading waits until someone writes. The lookup must come back by itself,
    // so it has to see what kind of file it is before opening it.
    EXPECT_TRUE(platform::testing::EndsWithoutAWriter(game / pipe, [&] {
      EXPECT_EQ(browser_.LoadPicture(std::strchr(pipe, '/') ? "cached" : "pipe"), -1) << pipe;
    }));
    const std::string log = ReadBytes(game / "s.log");
    EXPECT_NE(log.find("not a regular file"), std::string::npos) << pipe << "\n" << log;
    // Removed before the next round, or "pipe.g17" would still be there when "pipe.gp" is tried.
    fs::remove(game / pipe);
    fs::remove(game / "s.log");
  }
  EXPECT_EQ(engine_host::PreloadRequests(), std::vector<std::string>{});
  EXPECT_TRUE(Server("TW").requests.empty());
  // A name that stays inside still loads; an empty part in it collapses.
  EXPECT_GE(browser_.LoadPicture("sub/x"), 0);
  EXPECT_GE(browser_.LoadPicture("sub//x"), 0);
}

}  // namespace
}  // namespace sxpbrowser
