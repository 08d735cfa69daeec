// The real "uninstall.exe" and "MsgBox.exe" (answering from CASTELLAN_MSGBOX_ANSWER) on an
// installed game under a fake root.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/registry.h"
#include "platform/testing.h"

namespace {

namespace fs = std::filesystem;
namespace registry = platform::registry;
using platform::testing::ReadBytes;
using platform::testing::ScopedEnv;
using platform::testing::TempDir;
using platform::testing::TreeListing;
using platform::testing::WriteBytes;

// Under CurrentUser, and it holds InstallDir. The uninstaller is expected to delete this key but
// leave its parent, SOFTWARE\TarnwellWorks.
constexpr char kGameKey[] = "SOFTWARE\\TarnwellWorks\\Castellan";
constexpr char kUninstallKey[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Castellan";
// A key shared with other programs, so a test may only expect the value named kRunOnceName to go,
// not the key.
constexpr char kRunOnceKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
constexpr char kRunOnceName[] = "__TarnwellAdditionalInstallation__";

// Every test gets its own temporary root, and the programs under test run as separate processes.
// They learn of the root, the box log and the answer through environment variables, and the tests
// judge them by exit code, remaining files, registry state and logged boxes.
class UninstallTest : public ::testing::Test {
 protected:
  // Two tests also call this by hand to reinstall between passes. copy_file without options throws
  // if its target exists, so the old game folder must be gone first. No install.log is written
  // here; a test that wants one calls InstallGame or writes its own.
  void SetUp() override {
    fs::create_directories(game_ / "Media");
    fs::copy_file(platform::process::OwnFolder() / "uninstall.exe", game_ / "uninstall.exe");
    fs::copy_file(platform::process::OwnFolder() / "MsgBox.exe", game_ / "MsgBox.exe");
    WriteStrings("");
    // The Windows spelling of game_: C:\Games\Castellan stands for drive_c/Games/Castellan under
    // the fake root.
    ASSERT_TRUE(registry::WriteString(registry::Hive::CurrentUser, kGameKey, "InstallDir",
                                      "C:\\Games\\Castellan")
                    .ok());
    ASSERT_TRUE(registry::WriteString(registry::Hive::LocalMachine, kUninstallKey, "DisplayName",
                                      "Castellan")
                    .ok());
  }

  // Rows are an identifier, a tab and the text, ended by CRLF. The whole table is written each
  // time, so a test passes all its additional rows in one call, and a call after SetUp replaces
  // the default table. game_dir becomes PATH_GAME_DIR, the program group the strings name.
  void WriteStrings(const std::string& extra, const std::string& game_dir = "Castellan") {
    WriteBytes(game_ / "Media/strings.txt",
               "STR_APP_TITLE\tCastellan\r\nMSG_CONFIRM_UNINSTALL\tRemove Castellan?\r\n"
               "MSG_UNINSTALL_SUCCESS\tCastellan was removed.\r\n"
               "MSG_UNINSTALL_FAIL\tCastellan could not be removed completely.\r\n"
               "STR_YES\tYes\r\nSTR_NO\tNo\r\nPATH_GAME_DIR\t" +
                   game_dir +
                   "\r\n"
                   "TXT_GAME_ICON_DESCR\tCastellan\r\n" +
                   extra);
  }

  // A normal installation's files and its install.log.
  void InstallGame() {
    WriteBytes(game_ / "Data/Maps/one.map", "m");
    WriteBytes(game_ / "Data/game.pak", "p");
    WriteBytes(game_ / "engine.exe", "e");
    WriteBytes(game_ / "addinstf.bin", std::string(16, '\0'));
    WriteBytes(root_ / "drive_c/Users/Player/Desktop/Castellan.lnk", "l");
    WriteBytes(root_ / "drive_c/Users/Player/Start Menu/Programs/Castellan/Castellan.lnk", "l");
    // The lines mix absolute and relative paths, and folders with and without a closing backslash.
    // Order gives no help either: the game folder is the second line and the group folder comes
    // before its own shortcut, so a folder may still be full when its line is reached. install.log
    // does not list itself, yet the folder is expected to vanish.
    WriteBytes(
        game_ / "install.log",
        "C:\\Games\\Castellan\\engine.exe\r\nC:\\Games\\Castellan\\\r\nData\\Maps\\one.map\r\n"
        "Data\\Maps\r\nData\\game.pak\r\nData\r\n"
        "C:\\Users\\Player\\Desktop\\Castellan.lnk\r\n"
        "C:\\Users\\Player\\Start Menu\\Programs\\Castellan\\\r\n"
        "C:\\Users\\Player\\Start Menu\\Programs\\Castellan\\Castellan.lnk\r\n"
        "C:\\Games\\Castellan\r\naddinstf.bin\r\nuninstall.exe\r\nMedia\\strings.txt\r\n"
        "Media\r\nMsgBox.exe\r\n");
  }

  // Runs the uninstaller to its end, so files and registry can be checked on return. The tests
  // pass "1" to agree and "0" to decline. A failed start gives -1, which cannot be mistaken for
  // the program's own exit code -1, seen here as 255.
  int Uninstall(const char* answer) {
    ScopedEnv answer_env("CASTELLAN_MSGBOX_ANSWER", answer);
    auto child = platform::process::Start(game_ / "uninstall.exe", {});
    EXPECT_TRUE(child.ok());
    return child ? child->Wait() : -1;
  }

  // The message (place 4) of each box shown, in order.
  std::vector<std::string> Messages() {
    // The log holds one argument per line, and an empty line closes each box. Five lines followed
    // by an empty one yield the fifth, call[4], with whatever quotes were logged around it. A last
    // box without its closing empty line is dropped.
    std::vector<std::string> messages;
    std::string log = ReadBytes(box_log_);
    std::vector<std::string> call;
    size_t start = 0;
    while (start < log.size()) {
      size_t end = log.find('\n', start);
      if (end == std::string::npos) break;  // also "<missing>": no box was shown
      std::string line = log.substr(start, end - start);
      start = end + 1;
      if (line.empty()) {
        // A box logged with fewer than five lines adds nothing, so an empty result means no
        // message was found at place 4, not necessarily that the log is empty.
        if (call.size() > 4) messages.push_back(call[4]);
        call.clear();
      } else {
        call.push_back(line);
      }
    }
    return messages;
  }

  // Must stay the first member: the members below are initialised from it in declaration order,
  // and it is destroyed after them.
  TempDir root_;
  ScopedEnv root_env_{"CASTELLAN_ROOT", root_.path().string()};
  // Kept beside drive_c rather than inside it, so the log outlives the game folder and can still
  // be read after a complete removal.
  fs::path box_log_ = root_ / "boxes.log";
  ScopedEnv log_env_{"CASTELLAN_MSGBOX_LOG", box_log_.string()};
  fs::path game_ = root_ / "drive_c/Games/Castellan";
};

TEST_F(UninstallTest, RemovesEverythingRecordedThenItself) {
  InstallGame();
  WriteBytes(game_ / "Cache/tmp/a.dat", "x");
  // install.log does not mention Cache, so only this row can account for its removal, nested
  // folder included. The number 7 stands alone, with no rows 0 to 6, so a gap in the numbering
  // must not end the search.
  WriteStrings("DEL_FILE_NAME_7\tCache\r\n");
  // The value every start from the disc arms, beside another program's.
  ASSERT_TRUE(registry::WriteString(registry::Hive::CurrentUser, kRunOnceKey, kRunOnceName,
                                    "\"D:\\Setup.exe\" -AdditionalInstall"));
  ASSERT_TRUE(registry::WriteString(registry::Hive::CurrentUser, kRunOnceKey, "OtherApp", "o"));
  EXPECT_EQ(Uninstall("1"), 0);
  EXPECT_FALSE(registry::ReadString(registry::Hive::CurrentUser, kRunOnceKey, kRunOnceName));
  EXPECT_EQ(*registry::ReadString(registry::Hive::CurrentUser, kRunOnceKey, "OtherApp"), "o");
  EXPECT_FALSE(fs::exists(game_)) << "the game folder is gone once empty";
  EXPECT_FALSE(fs::exists(root_ / "drive_c/Users/Player/Desktop/Castellan.lnk"));
  EXPECT_FALSE(fs::exists(root_ / "drive_c/Users/Player/Start Menu/Programs/Castellan"));
  // Programs is empty by now, since the game's group was all it held, but no line lists it, so
  // being empty is not enough to be removed.
  EXPECT_TRUE(fs::exists(root_ / "drive_c/Users/Player/Start Menu/Programs"));
  EXPECT_FALSE(registry::KeyExists(registry::Hive::CurrentUser, kGameKey));
  // The parent key stays even though this test put nothing else under it.
  EXPECT_TRUE(registry::KeyExists(registry::Hive::CurrentUser, "SOFTWARE\\TarnwellWorks"));
  EXPECT_FALSE(registry::KeyExists(registry::Hive::LocalMachine, kUninstallKey));
  // Comparing the whole list also proves that exactly these two boxes appeared, the question
  // first. The inner quotes are part of the logged argument.
  EXPECT_EQ(Messages(),
            (std::vector<std::string>{"\"Remove Castellan?\"", "\"Castellan was removed.\""}));
}

// The folders the installer made above the game's folder and above its program group are listed
// in install.log and go once empty; the same folders not listed (there before) stay.
TEST_F(UninstallTest, FoldersTheInstallerMadeGoWhenEmptyOthersStay) {
  const std::string group = "C:\\Users\\Player\\Start Menu\\Programs\\Studio\\Castellan\\";
  for (bool made : {true, false}) {
    SCOPED_TRACE(made);
    // The first pass uses the installation gtest has already set up. The second needs a new one,
    // because the first pass removed the game folder.
    if (!made) SetUp();
    // Has to follow SetUp, which writes the table with the default group.
    WriteStrings("", "Studio\\Castellan");  // the group this game's strings name
    WriteBytes(game_ / "engine.exe", "e");
    WriteBytes(root_ / "drive_c/Users/Player/Start Menu/Programs/Studio/Castellan/Castellan.lnk",
               "l");
    // The parents are listed ahead of what they contain, so they can only go if they are tried
    // again, or left until their contents are gone.
    const std::string parents =
        made ? "C:\\Games\\\r\nC:\\Users\\Player\\Start Menu\\Programs\\Studio\\\r\n" : "";
    // MsgBox.exe is not listed here, yet the game folder must disappear, so the uninstaller has to
    // remove that file without being told by the log.
    WriteBytes(game_ / "install.log", parents + "C:\\Games\\Castellan\\engine.exe\r\n" + group +
                                          "\r\n" + group + "Castellan.lnk\r\n" +
                                          "uninstall.exe\r\nMedia\\strings.txt\r\nMedia\r\n");
    EXPECT_EQ(Uninstall("1"), 0);
    EXPECT_FALSE(fs::exists(game_));
    EXPECT_FALSE(fs::exists(root_ / "drive_c/Users/Player/Start Menu/Programs/Studio/Castellan"));
    // With made true the folder was listed and must be gone; with made false it must still exist,
    // though equally empty.
    EXPECT_EQ(fs::exists(root_ / "drive_c/Games"), !made);
    EXPECT_EQ(fs::exists(root_ / "drive_c/Users/Player/Start Menu/Programs/Studio"), !made);
    EXPECT_TRUE(fs::exists(root_ / "drive_c/Users/Player/Start Menu/Programs"));
  }
}

TEST_F(UninstallTest, AnsweringNoChangesNothing) {
  InstallGame();
  // Declining also ends with 0, so the exit code cannot tell it from a removal; the files and the
  // key below do.
  EXPECT_EQ(Uninstall("0"), 0);
  EXPECT_TRUE(fs::exists(game_ / "Data/game.pak"));
  EXPECT_TRUE(fs::exists(game_ / "install.log"));
  EXPECT_TRUE(fs::exists(game_ / "uninstall.exe"));
  EXPECT_TRUE(registry::KeyExists(registry::Hive::CurrentUser, kGameKey));
}

TEST_F(UninstallTest, EarlyEnds) {
  // No string table: the fixed box and exit code -1.
  fs::remove(game_ / "Media/strings.txt");
  // An exit status keeps only the low eight bits, so -1 arrives as 255.
  EXPECT_EQ(Uninstall("1"), 255);
  EXPECT_TRUE(Messages().empty());
  WriteStrings("");
  // No install.log: a plain box, nothing deleted.
  WriteBytes(game_ / "keep.txt", "k");
  // SetUp leaves no install.log, so this run has a string table and InstallDir but no list to work
  // from.
  EXPECT_EQ(Uninstall("1"), 0);
  EXPECT_TRUE(fs::exists(game_ / "keep.txt"));
  // No InstallDir: the centred failure notice.
  ASSERT_TRUE(registry::DeleteKey(registry::Hive::CurrentUser, kGameKey).ok());
  EXPECT_EQ(Uninstall("1"), 0);
  // The log gathers the boxes of all three runs in this test, so only the last message belongs to
  // this one.
  EXPECT_EQ(Messages().back(), "\"Castellan could not be removed completely.\"");
  EXPECT_TRUE(fs::exists(game_ / "uninstall.exe"));
}

TEST_F(UninstallTest, HostileListsDeleteNothingOutsideTheGame) {
  fs::path sentinel = root_ / "drive_c/Games/Sentinel";
  WriteBytes(sentinel / "a.txt", "keep");
  WriteBytes(sentinel / "deep/b.txt", "keep");
  WriteBytes(root_ / "drive_c/Windows/win.ini", "keep");
  // Makes linked\a.txt look like a path inside the game folder while it really leads to the
  // sentinel.
  fs::create_directory_symlink(sentinel, game_ / "linked");
  // The prefix has 18 characters, so the line is 318 long, beyond the classic Windows path limit
  // of 260.
  std::string long_line = "C:\\Games\\Sentinel\\" + std::string(300, 'x');
  // The same outside files are named by absolute path, by climbing with "..", through the link,
  // and with characters spelled as code points: <U+002E> is a dot and <U+003A> a colon, so the
  // fourth line reads ..\Sentinel\a.txt once decoded.
  WriteBytes(game_ / "install.log",
             "C:\\Games\\Sentinel\\a.txt\r\n..\\Sentinel\\deep\\b.txt\r\nlinked\\a.txt\r\n"
             "<U+002E><U+002E>\\Sentinel\\a.txt\r\nC<U+003A>\\Games\\Sentinel\\deep\\b.txt\r\n"
             "C:\\Windows\\win.ini\r\n" +
                 long_line + "\r\nlinked\r\n");
  // The delete list gets the same treatment, since it is a second source of paths. <U+005C> is a
  // backslash, which hides the separator from a check made before decoding.
  WriteStrings(
      "DEL_FILE_NAME_3\tC:\\Games\\Sentinel\r\nDEL_FILE_NAME_4\t..\\Sentinel\r\n"
      "DEL_FILE_NAME_5\t<U+002E><U+002E>\\Sentinel\r\nDEL_FILE_NAME_6\t..<U+005C>Sentinel\r\n");
  EXPECT_EQ(Uninstall("1"), 0);
  EXPECT_EQ(ReadBytes(sentinel / "a.txt"), "keep");
  EXPECT_EQ(ReadBytes(sentinel / "deep/b.txt"), "keep");
  EXPECT_EQ(ReadBytes(root_ / "drive_c/Windows/win.ini"), "keep");
  // Something listed stayed, so the final notice does not claim success.
  EXPECT_EQ(Messages().back(), "\"Castellan could not be removed completely.\"");
}

// Another program's group (with subfolders), Startup entries and desktop shortcuts, against an
// install.log and a delete list that name them every way they can be named.
TEST_F(UninstallTest, HostileListsLeaveOtherProgramsShortcutsAlone) {
  // The genuine log comes first and the foreign lines are appended to it, so the test also shows
  // that refused lines do not stop the game's own entries from being removed.
  InstallGame();
  const fs::path user = root_ / "drive_c/Users/Player";
  WriteBytes(user / "Start Menu/Programs/OtherApp/OtherApp.lnk", "other");
  WriteBytes(user / "Start Menu/Programs/OtherApp/Tools/Tool.lnk", "other");
  WriteBytes(user / "Start Menu/Programs/Startup/OtherApp.lnk", "other");
  // Bears the game's own shortcut name in a folder that is not the game's, as does
  // Desktop/Folder/Castellan.lnk below. A match on the file name alone would delete both.
  WriteBytes(user / "Start Menu/Programs/Startup/Castellan.lnk", "other");
  WriteBytes(user / "Start Menu/Programs/Loose.lnk", "other");
  WriteBytes(user / "Desktop/OtherApp.lnk", "other");
  WriteBytes(user / "Desktop/notes.txt", "other");
  WriteBytes(user / "Desktop/Folder/Castellan.lnk", "other");
  fs::path programs_link = game_ / "progs";
  fs::create_directory_symlink(user / "Start Menu/Programs", programs_link);
  // Taken after InstallGame, so it includes the game's own shortcuts, which are struck out again
  // before comparing.
  const auto before = TreeListing(user);

  const std::string c = "C:\\Users\\Player\\";
  const std::string programs = c + "Start Menu\\Programs\\";
  std::string log;
  for (const std::string& line :
       {programs + "OtherApp\\", programs + "OtherApp\\Tools\\Tool.lnk", programs + "OtherApp",
        programs + "Startup\\OtherApp.lnk", programs + "Startup\\Castellan.lnk",
        programs + "Startup\\", programs + "Startup", programs + "Loose.lnk", programs,
        c + "Start Menu", c + "Desktop\\OtherApp.lnk", c + "Desktop\\notes.txt",
        c + "Desktop\\Folder\\Castellan.lnk", c + "Desktop\\", c + "Desktop",
        programs + "Castellan\\..\\OtherApp\\OtherApp.lnk", std::string("progs\\Loose.lnk"),
        std::string("progs\\Startup"), std::string("..\\..\\Users\\Player\\Desktop\\OtherApp.lnk")})
    log += line + "\r\n";
  WriteBytes(game_ / "install.log", ReadBytes(game_ / "install.log") + log);
  WriteStrings("DEL_FILE_NAME_0\t" + programs + "Startup\r\nDEL_FILE_NAME_1\t" + programs +
               "OtherApp\r\nDEL_FILE_NAME_2\t" + c +
               "Desktop\r\nDEL_FILE_NAME_3\tprogs\r\n"
               "DEL_FILE_NAME_4\t" +
               c + "Desktop\\OtherApp.lnk\r\n");
  EXPECT_EQ(Uninstall("1"), 0);

  auto after = TreeListing(user);
  // The game's own group and desktop shortcut are gone, and nothing else.
  auto expected = before;
  // erase returns 1 only if the entry was in the snapshot. Without that check, a shortcut that was
  // never created would pass as removed.
  for (const char* own : {"Desktop/Castellan.lnk", "Start Menu/Programs/Castellan",
                          "Start Menu/Programs/Castellan/Castellan.lnk"})
    EXPECT_EQ(expected.erase(own), 1u) << own;
  EXPECT_EQ(after, expected);
  EXPECT_EQ(Messages().back(), "\"Castellan could not be removed completely.\"");
}

// Program groups, install.log lines and delete-list entries that a damaged or hostile disc can
// give: another program's group, the Startup folder and the shortcuts there stay untouched,
// and the uninstaller says it could not remove everything.
TEST_F(UninstallTest, HostileDiscNamesLeaveOtherProgramsAlone) {
  const std::string programs = "C:\\Users\\Player\\Start Menu\\Programs\\";
  // Each case is a complete disc: the group it names, lines added after the normal install.log,
  // and texts numbered from DEL_FILE_NAME_0 upward.
  const struct {
    const char* group;  // PATH_GAME_DIR
    std::vector<std::string> log_lines;
    std::vector<std::string> delete_list;
  } cases[] = {
      {".",
       {programs + ".\\Startup\\Other.lnk", programs + ".\\OtherApp\\", programs + ".\\"},
       {programs + ".\\OtherApp"}},
      {"Startup",
       {programs + "Startup\\Other.lnk", programs + "Startup\\"},
       {programs + "Startup"}},
      {"..\\Start Menu\\Programs\\Startup",
       {programs + "..\\Programs\\Startup\\Other.lnk"},
       {"..\\..\\..\\Users\\Player\\Start Menu\\Programs\\OtherApp"}},
      {"Studio\\.", {programs + "Studio\\.\\Studio.lnk", programs + "Studio\\"}, {}},
      {"C:\\Users\\Player\\Start Menu\\Programs\\OtherApp", {programs + "OtherApp\\"}, {}},
      // A sound group: the dotted lines are refused all the same.
      {"Castellan",
       {programs + "Castellan\\.\\..\\Startup\\Other.lnk", programs + "Castellan\\..\\OtherApp\\"},
       {programs + "Castellan\\..\\OtherApp", programs + ".\\OtherApp"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.group);
    // Clears whatever the previous case left, including refused items, so that SetUp can copy the
    // programs again and the snapshot starts from a known tree.
    fs::remove_all(root_ / "drive_c");
    // The log lies outside drive_c and needs its own removal; otherwise the last message could be
    // one from an earlier case.
    fs::remove(box_log_);
    SetUp();
    InstallGame();
    const fs::path user = root_ / "drive_c/Users/Player";
    WriteBytes(user / "Start Menu/Programs/OtherApp/OtherApp.lnk", "other");
    WriteBytes(user / "Start Menu/Programs/Startup/Other.lnk", "other");
    WriteBytes(user / "Start Menu/Programs/Studio/Studio.lnk", "other");
    const auto before = TreeListing(user);
    std::string log = ReadBytes(game_ / "install.log");
    for (const std::string& line : c.log_lines) log += line + "\r\n";
    WriteBytes(game_ / "install.log", log);
    std::string deletes;
    for (std::size_t n = 0; n < c.delete_list.size(); ++n)
      deletes += "DEL_FILE_NAME_" + std::to_string(n) + "\t" + c.delete_list[n] + "\r\n";
    // Replaces the table SetUp wrote, so the group under test is in force only from here.
    WriteStrings(deletes, c.group);

    EXPECT_EQ(Uninstall("1"), 0);
    auto expected = before;
    expected.erase("Desktop/Castellan.lnk");  // the game's own, by its sound shortcut text
    // InstallGame logs the Castellan group in every case, but the lines count only when
    // PATH_GAME_DIR names that same group. For "Startup", for example, Programs/Castellan and its
    // shortcut must stay.
    if (std::string(c.group) == "Castellan") {
      expected.erase("Start Menu/Programs/Castellan");
      expected.erase("Start Menu/Programs/Castellan/Castellan.lnk");
    }
    EXPECT_EQ(TreeListing(user), expected);
    // Every case has at least one entry that must be refused, so even the one with the sound group
    // ends with the failure notice.
    EXPECT_EQ(Messages().back(), "\"Castellan could not be removed completely.\"");
  }
}

}  // namespace
