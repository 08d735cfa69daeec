// Install and uninstall, or install and roll back, with folders and entry names in several
// languages: the real install engine in this process (the worker thread, "unrar.dll" and
// archives written by RarWriter, the fixture archive of Japanese names when it is there), the
// finishing steps, and then the real "uninstall.exe" with the real "MsgBox.exe" that the game's
// archive carries. The fake root must look exactly as it did before the installation.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "installer/app/installer_app.h"
#include "installer/app/tests/open_installer.h"
#include "installer/engine/install_engine.h"
#include "installer/pages/folder_picker.h"
#include "installer/pages/pages.h"
#include "installer/system/helpers.h"
#include "installer/system/registry_table.h"
#include "installer/toolkit/font_charset.h"
#include "installer/toolkit/ui_screen.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "platform/testing.h"
#include "samples/rar_writer/rar_writer.h"
#include "strtable/resstringtable.h"

namespace installer {
namespace {

namespace fs = std::filesystem;
using platform::testing::ReadBytes;
using platform::testing::ScopedCurrentDir;
using platform::testing::ScopedEnv;
using platform::testing::TempDir;
using platform::testing::TreeListing;
using platform::testing::WriteBytes;

constexpr int kUtf16 = 0;  // a UTF-16 string table, of a game whose code page is CP1252

// Code-page text as the string tables, the registry and install.log hold it; for kUtf16 the
// bytes of a UTF-16 strings.txt.
std::string Encode(const std::string& utf8, int code_page) {
  if (code_page != kUtf16) return platform::codepage::CodePage::Find(code_page)->FromUtf8(utf8);
  std::string bytes = "\xFF\xFE";
  for (char16_t unit : platform::codepage::Utf8ToUtf16(utf8)) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

// The game's own table when no sample language is used (UTF-8, encoded when written): a French
// game folder and shortcuts, Russian ones, or Japanese ones that no ANSI code page here holds.
std::string OwnTable(int code_page) {
  if (code_page == kUtf16) {
    return "LNG_CHARSET\tANSI_CHARSET\r\n"
           "STR_APP_TITLE\tキャステラン\r\nSTR_YES\tはい\r\nSTR_NO\tいいえ\r\nSTR_OK\tOK\r\n"
           "MSG_CONFIRM_UNINSTALL\t削除しますか\r\n"
           "MSG_UNINSTALL_SUCCESS\t削除しました\r\nMSG_UNINSTALL_FAIL\t削除できませんでした\r\n"
           "PATH_GAME_DIR\tキャステラン\r\nTXT_GAME_ICON_DESCR\tキャステラン\r\n"
           "TXT_README_ICON_DESCR\t読んでください\r\nPATH_README\t読んでください.txt\r\n"
           "TXT_UNINSTALL_ICON_DESCR\tキャステランを削除\r\n"
           "DEL_FILE_NAME_3\tセーブ\r\n";
  }
  if (code_page == 1251) {
    return std::string(
        "LNG_CHARSET\tRUSSIAN_CHARSET\r\n"
        "STR_APP_TITLE\tКастеллан\r\nSTR_YES\tДа\r\nSTR_NO\tНет\r\nSTR_OK\tOK\r\n"
        "MSG_CONFIRM_UNINSTALL\tУдалить Кастеллан?\r\n"
        "MSG_UNINSTALL_SUCCESS\tКастеллан удалён.\r\n"
        "MSG_UNINSTALL_FAIL\tКастеллан удалён не полностью.\r\n"
        "PATH_GAME_DIR\tКастеллан\r\nTXT_GAME_ICON_DESCR\tКастеллан\r\n"
        "TXT_README_ICON_DESCR\tПрочти меня\r\nPATH_README\tПрочти.txt\r\n"
        "TXT_UNINSTALL_ICON_DESCR\tУдалить Кастеллан\r\n");
  }
  return std::string(
      "LNG_CHARSET\tANSI_CHARSET\r\n"
      "STR_APP_TITLE\tCastellan\r\nSTR_YES\tOui\r\nSTR_NO\tNon\r\nSTR_OK\tOK\r\n"
      "MSG_CONFIRM_UNINSTALL\tSupprimer Castellan ?\r\n"
      "MSG_UNINSTALL_SUCCESS\tCastellan a été supprimé.\r\n"
      "MSG_UNINSTALL_FAIL\tCastellan n'a pas pu être supprimé.\r\n"
      "PATH_GAME_DIR\tCastellan Édition\r\n"
      "TXT_GAME_ICON_DESCR\tCastellan Édition\r\n"
      "TXT_README_ICON_DESCR\tLisez-moi\r\nPATH_README\tLisez-moi.txt\r\n"
      "TXT_UNINSTALL_ICON_DESCR\tDésinstaller Castellan\r\n");
}

// The folder typed into the options page, and its parent, which the user already has.
std::string TypedFolder(int code_page) {
  return code_page == 1251 ? "C:\\Игры\\Кастеллан" : "C:\\Jeux vidéo\\Castellan Édition";
}

// What every run overrides, whatever the language's table says (a later line wins).
std::string RunLines(bool with_unicode_fixture, bool failing) {
  std::string lines =
      "INT_SPACE_NEED\t1\r\nPATH_MAIN_EXECUTABLE\tCastellan.exe\r\nPATH_GAME_EXE\tCastellan.exe\r\n"
      "PATH_SOURCE0\tcd1:names.rar 1000\r\nPATH_ADD_INSTALL_0\t\r\nINT_FORCEREBOOT\t0\r\n";
  lines += with_unicode_fixture ? "PATH_SOURCE1\tcd1:unicode.rar 1000\r\n" : "PATH_SOURCE1\t\r\n";
  // A package that is not on the disc: the engine rolls everything back.
  lines += failing ? "PATH_SOURCE2\tcd1:missing.rar 1000\r\n" : "PATH_SOURCE2\t\r\n";
  return lines + "PATH_SOURCE3\t\r\n";
}

// A round trip leaves the fake root as it found it, but for the registry store, the lock files
// and the disc (the uninstaller keeps the parent key of the game's key, as it always did).
const std::set<std::string> kNotTheGames = {"registry", "locks", "drive_d"};

enum class FolderFrom {
  Typed,    // typed into the options page
  Browse,   // picked with Browse
  Strings,  // the default: the program files and the table's PATH_GAME_DIR
};

struct Case {
  const char* name;
  FolderFrom from;
  const char* language;  // the sample disc's language folder whose table is used; null: our own
  int code_page = 1252;  // of the game's own table otherwise
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

const Case kCases[] = {
    {"typed", FolderFrom::Typed, nullptr},
    {"typed_russian", FolderFrom::Typed, nullptr, 1251},
    {"browse", FolderFrom::Browse, nullptr},
    {"japanese_default", FolderFrom::Strings, nullptr, kUtf16},
    {"english", FolderFrom::Strings, "MediaEngl"},
    {"french", FolderFrom::Strings, "MediaFran"},
    {"german", FolderFrom::Strings, "MediaGerm"},
    {"italian", FolderFrom::Strings, "MediaItal"},
    {"spanish", FolderFrom::Strings, "MediaSpan"},
};

class RoundTripTest : public ::testing::TestWithParam<std::tuple<Case, bool>> {
 protected:
  void SetUp() override {
    const Case& c = std::get<0>(GetParam());
    const fs::path bin = platform::process::OwnFolder();
    fs::create_directories(disc_);
    std::string table = OwnTable(c.code_page);  // UTF-8 until it is written
    if (c.language) {
      const std::string bytes =
          ReadBytes(fs::path(CASTELLAN_SAMPLE_DISC) / c.language / "strings.txt");
      ASSERT_NE(bytes, "<missing>") << "the sample disc is built with the tests";
      table = platform::codepage::CodePage::Find(c.code_page)->ToUtf8(bytes);
    }
    const fs::path fixture = fs::path(CASTELLAN_FIXTURES) / "rar" / "rar4-unicode.rar";
    const bool unicode = fs::exists(fixture);
    if (unicode) {
      fs::copy_file(fixture, disc_ / "unicode.rar");
    } else {
      std::printf("%s is absent: the Japanese names come from our own archive only\n",
                  fixture.c_str());
    }
    table = Encode(table + RunLines(unicode, std::get<1>(GetParam())), c.code_page);
    WriteBytes(disc_ / "strings.txt", table);
    WriteBytes(disc_ / "cd1", "");
    WriteBytes(disc_ / "Castellan.exe", "the main executable");
    fs::copy_file(bin / "uninstall.exe", disc_ / "uninstall.exe");
    // No questions on the disc: the engine's boxes answer "No", which nothing here asks.
    fs::copy_file(bin / "MsgBox.exe", disc_ / "MsgBox.exe");

    auto writer = samples::RarWriter::Create(disc_ / "names.rar");
    ASSERT_TRUE(writer.ok());
    ASSERT_TRUE(writer->AddFile("MsgBox.exe", bin / "MsgBox.exe").ok());
    ASSERT_TRUE(writer->AddBytes("Media\\strings.txt", table).ok());
    for (const char* name :
         {"Données\\été.txt", "Ñandú.cfg", "Журнал\\запись.txt", "日本語\\テスト.txt", "a<b>.txt"})
      ASSERT_TRUE(writer->AddBytes(name, name).ok()) << name;
    ASSERT_TRUE(writer->Finish().ok());

    // The user's machine before the installation: the desktop, the start menu with its Startup
    // folder, the program files, the temporary folder and the folder the user types or picks.
    for (auto folder :
         {platform::shell::SpecialFolder::Desktop, platform::shell::SpecialFolder::Programs,
          platform::shell::SpecialFolder::Startup, platform::shell::SpecialFolder::ProgramFiles,
          platform::shell::SpecialFolder::Temp})
      ASSERT_TRUE(platform::shell::SpecialFolderPath(folder));
    fs::create_directories(platform::paths::ToHostPath(TypedFolder(c.code_page)).parent_path());
    WriteBytes(root_ / "drive_c/Users/Player/Desktop/Other.lnk", "another program's");

    in_disc_.emplace(disc_);
    ASSERT_TRUE(strtable::g_StringTable.Load("D:\\strings.txt"));
    // As the language page does: the table's code page becomes the process's.
    toolkit::SelectCharset(strtable::g_StringTable.GetA("LNG_CHARSET"));
    OpenInstaller();
    StartFreshInstall({&g_App.installMenuPage, &g_App.progressPage, &g_App.qualityPage});
  }

  void TearDown() override {
    if (g_App.workerThread.joinable()) g_App.workerThread.join();
    (void)platform::codepage::SetAnsi(platform::codepage::kDefaultAnsi);
  }

  // The install folder, chosen the way the case says.
  void ChooseFolder(const Case& c) {
    switch (c.from) {
      case FolderFrom::Typed:
        g_App.installFolder = Encode(TypedFolder(c.code_page), c.code_page);
        break;
      case FolderFrom::Browse: {
        ScopedEnv pick("CASTELLAN_PICK", "C:\\Jeux vidéo");
        pages::BrowseInstallFolder();
        EXPECT_EQ(g_App.installFolder, Encode(TypedFolder(1252), 1252));
        break;
      }
      case FolderFrom::Strings:
        SetDefaultInstallFolder(g_App.installFolder);
        break;
    }
  }

  TempDir dir_;
  fs::path root_ = dir_.path();
  ScopedEnv root_env_{"CASTELLAN_ROOT", root_.string()};
  ScopedEnv frames_env_{"CASTELLAN_DISPLAY", "headless"};
  fs::path disc_ = root_ / "drive_d";
  std::optional<ScopedCurrentDir> in_disc_;
};

TEST_P(RoundTripTest, LeavesTheRootAsItWas) {
  const auto& [c, failing] = GetParam();
  const auto before = TreeListing(root_, kNotTheGames);
  ChooseFolder(c);
  const fs::path game = platform::paths::AnsiToHostPath(g_App.installFolder);

  ::testing::internal::CaptureStderr();
  g_App.StartInstall();
  if (g_App.workerThread.joinable()) g_App.workerThread.join();
  g_App.MessageLoop();
  const std::string errors = ::testing::internal::GetCapturedStderr();
  if (failing) {
    EXPECT_FALSE(g_App.installedOk);
    EXPECT_EQ(TreeListing(root_, kNotTheGames), before) << errors;
    return;
  }
  ASSERT_TRUE(g_App.installedOk) << errors;
  EXPECT_EQ(ReadBytes(game / "Données" / "été.txt"), "Données\\été.txt");
  EXPECT_EQ(ReadBytes(game / "日本語" / "テスト.txt"), "日本語\\テスト.txt");
  g_App.FinishInstall();
  g_App.MessageLoop();
  // What the game wrote, in a folder its delete list names.
  if (c.code_page == kUtf16) {
    EXPECT_EQ(game.filename(), "キャステラン");
    const fs::path desktop = root_ / "drive_c/Users/Player/Desktop";
    EXPECT_NE(ReadBytes(desktop / "キャステラン.lnk").find("キャステラン\\\\Castellan.exe"),
              std::string::npos)
        << "the shortcut starts the game in its folder";
    WriteBytes(game / "セーブ" / "1.sav", "saved");
  }
  ASSERT_TRUE(fs::exists(game / "install.log"));
  ASSERT_TRUE(fs::exists(game / "uninstall.exe"));
  EXPECT_NE(TreeListing(root_, kNotTheGames), before);

  ScopedEnv answer("CASTELLAN_MSGBOX_ANSWER", "1");
  auto child = platform::process::Start(game / "uninstall.exe", {});
  ASSERT_TRUE(child.ok());
  EXPECT_EQ(child->Wait(), 0);
  EXPECT_EQ(TreeListing(root_, kNotTheGames), before) << ReadBytes(game / "install.log");
  EXPECT_FALSE(platform::registry::KeyExists(platform::registry::Hive::CurrentUser,
                                             registry_table::kGameKey));
}

INSTANTIATE_TEST_SUITE_P(Folders, RoundTripTest,
                         ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "_rollback" : "_uninstall");
                         });

}  // namespace
}  // namespace installer
