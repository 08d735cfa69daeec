// The install engine in this process on a fake root, with the disc as drive D:: the real worker
// thread over two discs with the "unrar.dll" stand-in and archives written by RarWriter, the
// disc and Cancel questions answered by a scripted "MsgBox.exe", rollbacks at every archive
// boundary, and what a finished installation leaves: install.log, addinstf.bin, the registry
// values and the shortcuts.
#include "installer/engine/install_engine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "installer/app/installer_app.h"
#include "installer/app/tests/open_installer.h"
#include "installer/pages/pages.h"
#include "installer/system/message_boxes.h"
#include "installer/system/registry_table.h"
#include "installer/toolkit/ui_screen.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "platform/testing.h"
#include "samples/rar_writer/rar_writer.h"
#include "strtable/resstringtable.h"

namespace installer {
namespace {

namespace fs = std::filesystem;
namespace table = registry_table;
using platform::registry::Hive;
using platform::testing::ReadBytes;
using platform::testing::ScopedCurrentDir;
using platform::testing::ScopedEnv;
using platform::testing::TempDir;
using platform::testing::WriteBytes;
using ::testing::ElementsAre;

// The message box of these tests: appends its arguments ("|" between them) to msgbox.log and
// answers with the first line of "answers", "CODE [FILE]": the exit code, after creating FILE in
// the disc folder (a disc put in while the question was open). No line left: the second button.
constexpr char kMsgBox[] = R"(#!/bin/sh
d=${0%/*}
line=
for a in "$@"; do line="$line|$a"; done
printf '%s\n' "${line#|}" >> "$d/msgbox.log"
code=2
if [ -s "$d/answers" ]; then
  read -r code file < "$d/answers"
  sed -i 1d "$d/answers"
  [ -z "$file" ] || : > "$d/$file"
fi
exit "$code"
)";

// One "key, tab, text" line per entry. The sizes after the archive names add up to 4000, the bytes
// the three archives really hold, so the progress ends at exactly 1. PATH_MANUAL and
// URL_SPONSOR_HOMEPAGE are left out on purpose: their rows of kGroupShortcuts then make no
// shortcut. Some tests replace a line by searching for its key and text, so a changed text here
// must be changed in those tables as well.
constexpr char kStrings[] =
    "STR_APP_TITLE\tCastellan\r\n"
    "STR_YES\tYes\r\n"
    "STR_NO\tNo\r\n"
    "STR_OK\tOK\r\n"
    "MSG_INSERT_DISK\tPlease insert disc\r\n"
    "MSG_ARE_YOU_SURE\tStop the installation?\r\n"
    "INT_SPACE_NEED\t1\r\n"
    "PATH_MAIN_EXECUTABLE\tCastellan.exe\r\n"
    // Slot 1 is empty: gaps are passed over.
    "PATH_SOURCE0\tcd1:a.rar 1000\r\n"
    "PATH_SOURCE2\tcd2:b.rar 1000\r\n"
    "PATH_SOURCE127\tcd2:c.rar 2000\r\n"
    "PATH_GAME_EXE\tCastellan.exe\r\n"
    "PATH_GAME_DIR\tStudio\\Castellan\r\n"
    "PATH_GAME_REGISTER\tRegister\\register.exe\r\n"
    "PATH_README\treadme.txt\r\n"
    "URL_HOMEPAGE\thttp://www.example.com/\r\n"
    "TXT_GAME_ICON_DESCR\tCastellan\r\n"
    "TXT_REGISTER_ICON_DESCR\tRegister Castellan\r\n"
    "TXT_MANUAL_ICON_DESCR\tManual\r\n"
    "TXT_README_ICON_DESCR\tRead me\r\n"
    "TXT_SITE_ICON_DESCR\tCastellan on the web\r\n"
    "TXT_SPONSOR_SITE_ICON_DESCR\tSponsor\r\n"
    "TXT_UNINSTALL_ICON_DESCR\tUninstall Castellan\r\n"
    "STR_VERSION_STRING\t1.0.3\r\n"
    "PATH_ADD_INSTALL_0\textra.sh\r\n"
    "MSG_CONFIRM_ADD_INSTALL_0\tInstall the extra?\r\n"
    "PATH_ADD_INSTALL_2\tother.sh\r\n"
    "MSG_CONFIRM_ADD_INSTALL_2\tInstall the other?\r\n"
    "INT_FORCEREBOOT\t0\r\n";

using Entries = std::vector<std::pair<std::string, std::string>>;

// An archive to write into the disc folder. The entries keep their order, since both the fractions
// and the recorded list depend on which one is unpacked first.
struct Archive {
  const char* name;
  Entries entries;
};

// 4000 bytes in five entries of 500 or 1000 bytes: every entry is one block of the library, so
// the fractions after the blocks are exact.
const Archive kArchives[] = {
    {"a.rar", {{"Data\\a1.pak", std::string(500, 'a')}, {"Data\\a2.pak", std::string(500, 'A')}}},
    {"b.rar", {{"Data\\b.pak", std::string(1000, 'b')}}},
    {"c.rar", {{"Maps\\m1.map", std::string(1000, 'm')}, {"Maps\\m2.map", std::string(1000, 'M')}}},
};

// SetUp makes C:\Games but not this folder, so a plain run has one folder to make and records one
// folder before the main executable.
constexpr char kFolder[] = "C:\\Games\\Castellan";

// The message box's log line of a question.
std::string Question(const std::string& text) {
  // The title, "Yes" and "No" are the texts of kStrings and the bars come from the script, which
  // joins its arguments with them. The disc question and the Cancel question share this layout, so
  // they differ in `text` alone.
  return "2|\"Castellan\"|(60,12,268,18)|\"" + text +
         "\"|(8,70,376,32)|\"Yes\"|(74,170,110,17)|\"No\"|(204,170,110,17)";
}

// Every file (with its bytes) and folder below `folder`.
std::map<std::string, std::string> Tree(const fs::path& folder) {
  // Two of these maps are compared to prove that a run left nothing behind and took nothing away.
  // The folder must exist, as the iterator throws otherwise.
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    std::string bytes = entry.is_directory() ? "<folder>" : ReadBytes(entry.path());
    // Contents over 40 bytes become their hash, which keeps a failed comparison readable: the 500
    // bytes of a1.pak shrink to one number, while "my own a1" stays as it is.
    if (bytes.size() > 40) bytes = std::to_string(std::hash<std::string>{}(bytes));
    tree[entry.path().lexically_relative(folder).string()] = bytes;
  }
  return tree;
}

// A final line break adds no empty line: "a\nb\n" gives two lines, and an empty text gives none.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The scripts are started as programs, so they need the execute permission that owner_all
// includes.
void WriteProgram(const fs::path& path, std::string_view text) {
  WriteBytes(path, text);
  fs::permissions(path, fs::perms::owner_all);
}

// A failed assertion leaves just this helper, not the test that called it. The loops below call it
// again to restore archives that the case before removed, cut or overwrote.
void WriteArchive(const fs::path& path, const Entries& entries) {
  auto writer = samples::RarWriter::Create(path);
  ASSERT_TRUE(writer.ok());
  for (const auto& [name, bytes] : entries) ASSERT_TRUE(writer->AddBytes(name, bytes).ok());
  ASSERT_TRUE(writer->Finish().ok());
}

// Runs the real engine on a temporary root whose drive_c and drive_d folders act as the drives.
// g_App, the string table and InstallSession() belong to the whole process and outlive a test, so
// SetUp brings them to a known state and TearDown takes the progress hook out again. The test's
// own thread plays the UI thread: it starts the run, answers for Cancel and works off what the
// worker queued.
class InstallEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(disc_);
    // Another program's file next to the game: it makes C:\Games exist beforehand, and a rollback
    // that reaches too far would show up in the comparison of the trees.
    WriteBytes(root_ / "drive_c" / "Games" / "Other" / "keep.txt", "not ours");
    WriteProgram(disc_ / "MsgBox.exe", kMsgBox);
    WriteBytes(disc_ / "strings.txt", kStrings);
    // The markers can be empty, because the engine just looks whether a file of that name is
    // there.
    WriteBytes(disc_ / "cd1", "");
    WriteBytes(disc_ / "cd2", "");
    WriteBytes(disc_ / "Castellan.exe", "the main executable");
    WriteBytes(disc_ / "uninstall.exe", "the uninstaller");
    for (const Archive& archive : kArchives) WriteArchive(disc_ / archive.name, archive.entries);
    // The user's desktop, start menu and temporary folder are there before any installer runs.
    for (auto folder :
         {platform::shell::SpecialFolder::Desktop, platform::shell::SpecialFolder::Programs,
          platform::shell::SpecialFolder::Temp}) {
      // The tests compare drive_c before and after a run, so one of these folders first appearing
      // during the run would count as a difference.
      ASSERT_TRUE(platform::shell::SpecialFolderPath(folder));
    }
    // The disc folder becomes the current folder only after it has been made, which is why the
    // member is an optional filled in here.
    in_disc_.emplace(disc_);
    ASSERT_TRUE(strtable::g_StringTable.Load("D:\\strings.txt"));
    OpenInstaller();

    StartFreshInstall(
        {&g_App.languagePage, &g_App.installMenuPage, &g_App.progressPage, &g_App.qualityPage});
    MakeCurrentPage(g_App.languagePage);
    // Set anew for each test, since some tests point it at other folders.
    g_App.installFolder = kFolder;

    install::UnpackSession& session = InstallSession();
    // The engine's own function is kept for two uses: the hook below passes every fraction on to
    // it, and TearDown puts it back.
    shown_ = session.set_fraction;
    session.set_fraction = [this](float fraction) {
      {
        // The worker calls this hook while the test's thread may be reading the list.
        std::lock_guard lock(fractions_mutex_);
        // The worker's opening 0 goes straight to the progress page and not through the session,
        // so the expected lists begin with the first block's fraction.
        fractions_.push_back(fraction);
      }
      shown_(fraction);
      // The count grows by whole blocks, hence "at least" instead of "equal". at_cancel_ makes
      // this happen once per run; without it later blocks would wait for a second question that
      // nobody asks. With 500, the worker stops here after a1.pak and the test's thread opens the
      // question.
      if (cancel_at_ && !at_cancel_ && InstallSession().done >= *cancel_at_) {
        at_cancel_ = true;
        // The worker goes on only once the question is open, so it halts at its next step.
        for (int i = 0; i < 1000 && !g_App.paused; ++i) {
          // At most 1000 waits of 10 milliseconds, so about ten seconds: a question that never
          // opens lets the worker go on and fails the test instead of hanging it.
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
      }
    };
  }

  void TearDown() override {
    // The join has to come first, as a worker still running would call the hook, which uses
    // members of this fixture.
    if (g_App.workerThread.joinable()) g_App.workerThread.join();
    // InstallSession() lives on after the test; the hook left in it would point to a destroyed
    // fixture.
    InstallSession().set_fraction = shown_;
  }

  // The options page's Install; with `cancel_at`, the progress page's Cancel once that many
  // bytes are unpacked; then the worker's end and the UI thread's share of its work.
  void Install(std::optional<std::uint64_t> cancel_at = std::nullopt) {
    {
      std::lock_guard lock(fractions_mutex_);
      fractions_.clear();
    }
    // Both are set before StartInstall, because the worker reads them from its first block on.
    cancel_at_ = cancel_at;
    at_cancel_ = false;
    g_App.StartInstall();
    if (cancel_at) {
      for (int i = 0; i < 1000 && !at_cancel_; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      // This leaves Install alone, with the worker still running; TearDown then waits for it.
      ASSERT_TRUE(at_cancel_) << "never reached " << *cancel_at << " bytes";
      // Runs on this thread, as a click would, and comes back when the scripted box has answered.
      // Meanwhile `paused` holds the worker, and its next check sees the answer.
      g_App.ConfirmCancel();
    }
    // A run refused before its worker starts leaves nothing to join. After the join, the turn to
    // the quality page is already queued, so the message loop below is sure to find it.
    if (g_App.workerThread.joinable()) g_App.workerThread.join();
    g_App.MessageLoop();
  }

  // Install, keeping the error boxes' texts.
  std::vector<std::string> InstallCatchingBoxes(std::optional<std::uint64_t> cancel_at) {
    ::testing::internal::CaptureStderr();
    // The capture spans the whole run, the worker's part included. It must be closed before
    // another one starts, which GetCapturedStderr does in the loop below.
    Install(cancel_at);
    const std::string caption = platform::codepage::Utf16ToUtf8(BoxCaption()) + ": ";
    std::vector<std::string> boxes;
    for (const std::string& line : Lines(::testing::internal::GetCapturedStderr())) {
      // Error boxes show up on stderr as "caption: text". Lines with another beginning are
      // dropped, and the caption is cut off so that the tests compare the text alone.
      if (line.starts_with(caption)) boxes.push_back(line.substr(caption.size()));
    }
    return boxes;
  }

  std::vector<std::string> Questions() {
    // The script creates the log with its first box, so a log that is not there means that nothing
    // was asked.
    return fs::exists(disc_ / "msgbox.log") ? Lines(ReadBytes(disc_ / "msgbox.log"))
                                            : std::vector<std::string>{};
  }
  // Replaces what is left of earlier answers. An empty text gives an empty file, and the script
  // then answers 2, the "No" button, to whatever is asked.
  void Answers(std::string_view lines) { WriteBytes(disc_ / "answers", lines); }
  std::vector<float> Fractions() {
    std::lock_guard lock(fractions_mutex_);
    return fractions_;
  }

  // The order of these members matters: they are destroyed from the last to the first, so the
  // current folder is left before the root variable is restored, and the temporary folder goes
  // after both.
  TempDir dir_;
  fs::path root_ = dir_.path();
  ScopedEnv root_env_{"CASTELLAN_ROOT", root_.string()};
  fs::path disc_ = root_ / "drive_d";
  fs::path game_ = root_ / "drive_c" / "Games" / "Castellan";
  std::optional<ScopedCurrentDir> in_disc_;

  std::function<void(float)> shown_;
  std::mutex fractions_mutex_;
  std::vector<float> fractions_;
  std::optional<std::uint64_t> cancel_at_;
  // Set by the worker and polled by the test's thread, hence atomic.
  std::atomic<bool> at_cancel_{false};
};

// What a complete run of the three archives records, in order: first the folder it made.
const std::vector<std::string> kInstalledFiles = {
    "C:\\Games\\Castellan\\",
    "C:\\Games\\Castellan\\Castellan.exe",
    "C:\\Games\\Castellan\\",
    "Data\\a1.pak",
    "Data\\a2.pak",
    "C:\\Games\\Castellan\\",
    "Data\\b.pak",
    "C:\\Games\\Castellan\\",
    "Maps\\m1.map",
    "Maps\\m2.map",
};

TEST_F(InstallEngineTest, TwoDiscsUnpackWithExactFractionsIntoTheQualityPage) {
  Install();
  // The bytes done after each block are 500, 1000, 2000, 3000 and 4000 of 4000. These quotients
  // are exact in binary, so the comparison needs no tolerance.
  EXPECT_THAT(Fractions(), ElementsAre(0.125f, 0.25f, 0.5f, 0.75f, 1.0f));
  EXPECT_EQ(g_App.progressPage.progress(), 1.0);
  EXPECT_EQ(toolkit::g_CurrentPage, &g_App.qualityPage);
  EXPECT_TRUE(g_App.installedOk);
  EXPECT_FALSE(g_App.cancelRequested);
  // The installation folder appears four times: once as the folder that StartInstall made, then
  // ahead of the entries of each of the three archives, whose names are relative to it.
  EXPECT_EQ(g_App.installedFiles, kInstalledFiles);
  EXPECT_EQ(ReadBytes(game_ / "Castellan.exe"), "the main executable");
  for (const Archive& archive : kArchives) {
    for (const auto& [name, bytes] : archive.entries) {
      EXPECT_EQ(ReadBytes(platform::paths::ToHostPath(std::string(kFolder) + "\\" + name)), bytes)
          << name;
    }
  }
  // With both markers in place, a run from start to end asks nothing.
  EXPECT_FALSE(fs::exists(disc_ / "msgbox.log"));
}

TEST_F(InstallEngineTest, AMissingSecondDiscIsAskedForUntilItIsIn) {
  fs::remove(disc_ / "cd2");
  // Yes without the disc asks again; the third time the disc goes in while the box is open.
  Answers("1\n1\n1 cd2\n");
  Install();
  const std::string ask = Question("Please insert disc cd2");
  // DiscInserted looks for the marker again after each Yes: twice it is still absent, and the
  // third box creates it. c.rar names the same disc and finds the marker at once, so there is no
  // fourth question.
  EXPECT_EQ(Questions(), std::vector<std::string>(3, ask));
  EXPECT_EQ(toolkit::g_CurrentPage, &g_App.qualityPage);
  EXPECT_EQ(g_App.installedFiles, kInstalledFiles);
  EXPECT_THAT(Fractions(), ElementsAre(0.125f, 0.25f, 0.5f, 0.75f, 1.0f));
}

TEST_F(InstallEngineTest, CancelAnsweredNoGoesOnAndIsIgnoredOnceFinishing) {
  Answers("2\n");
  // 2000 bytes is the point where b.rar is done and c.rar has not begun. The refused question
  // merely releases the worker, and the fractions go on from 0.5 without a gap or a repeat.
  Install(2000);
  EXPECT_EQ(Questions(), std::vector<std::string>{Question("Stop the installation?")});
  EXPECT_EQ(toolkit::g_CurrentPage, &g_App.qualityPage);
  EXPECT_FALSE(g_App.cancelRequested);
  EXPECT_EQ(g_App.installedFiles, kInstalledFiles);
  EXPECT_THAT(Fractions(), ElementsAre(0.125f, 0.25f, 0.5f, 0.75f, 1.0f));

  fs::remove(disc_ / "msgbox.log");
  // ConfirmCancel now returns before it pauses or asks. Two of its conditions apply at this point:
  // finishing is set, and the quality page is current instead of the progress page.
  g_App.finishing = true;
  g_App.ConfirmCancel();
  EXPECT_FALSE(fs::exists(disc_ / "msgbox.log"));
  EXPECT_FALSE(g_App.paused);
}

TEST_F(InstallEngineTest, ARunAfterARollbackStartsAfresh) {
  Answers("1\n");
  // The cancelled run ends with 1000 bytes counted, a list of recorded files and cancelRequested
  // set. The second run matches a first one only if StartInstall and the worker clear these: a
  // count left at 1000 would make its first fraction 0.375 instead of 0.125.
  Install(1000);
  ASSERT_EQ(toolkit::g_CurrentPage, &g_App.installMenuPage);
  Install();
  EXPECT_EQ(toolkit::g_CurrentPage, &g_App.qualityPage);
  EXPECT_THAT(Fractions(), ElementsAre(0.125f, 0.25f, 0.5f, 0.75f, 1.0f));
  EXPECT_EQ(g_App.installedFiles, kInstalledFiles);
}

TEST_F(InstallEngineTest, RefusingTheFirstDiscStartsNothing) {
  // StartInstall itself asks for this marker, before it copies the executable or starts the
  // worker. There is no answers file, so the script says No, and the language page stays because
  // the progress page was never shown.
  fs::remove(disc_ / "cd1");
  Install();
  EXPECT_EQ(Questions(), std::vector<std::string>{Question("Please insert disc CD1")});
  EXPECT_EQ(toolkit::g_CurrentPage, &g_App.languagePage);
  EXPECT_FALSE(g_App.workerThread.joinable());
  EXPECT_FALSE(fs::exists(game_ / "Castellan.exe"));
}

// A fault before or inside each archive: afterwards only what was there before remains.
struct Fault {
  const char* name;
  // Runs on a complete disc and before the tree is noted, so what it puts into the game's folder
  // counts as having been there before.
  std::function<void(const fs::path& disc, const fs::path& game)> prepare;
  const char* answers;
  std::optional<std::uint64_t> cancel_at;  // bytes unpacked when Cancel is pressed
  std::vector<std::string> boxes;          // the error boxes' texts
  std::vector<std::string> questions;
};

// Cuts the archive inside its last entry's bytes.
void Truncate(const fs::path& archive) {
  // 307 bytes come off the end. The shortest last entry this is used on has 500 bytes, so the
  // entries ahead of it stay whole and unpack before the run fails.
  fs::resize_file(archive, fs::file_size(archive) - 7 - 300);
}

// The cases below show which code belongs to which trouble: 12 for an archive cut short, 16 where
// a file stands in the place of a folder, 19 where a folder stands in the place of a file, and 23
// for a name that is too long.
std::string UnpackError(int code, const std::string& name) {
  return "Unpack error. Code: " + std::to_string(code) + " (File:" + name +
         "). Installation will not proceed";
}

TEST_F(InstallEngineTest, EveryFaultRollsBackToWhatWasThereBefore) {
  const auto nothing = [](const fs::path&, const fs::path&) {};
  // This and the next two build a `prepare` function for a given name. They keep the bare pointer,
  // which is enough for string literals.
  const auto remove = [](const char* archive) {
    return [archive](const fs::path& disc, const fs::path&) { fs::remove(disc / archive); };
  };
  const auto truncate = [](const char* archive) {
    return [archive](const fs::path& disc, const fs::path&) { Truncate(disc / archive); };
  };
  const auto folder_at = [](const char* entry) {
    return [entry](const fs::path&, const fs::path& game) {
      // The folder takes the name of the file to be unpacked. It also makes the installation
      // folder one that existed before the run, so the rollback has to leave it there with the
      // saved game inside.
      fs::create_directories(game / entry);
      WriteBytes(game / "saves" / "slot1.sav", "a saved game");
    };
  };
  const std::string cancel = Question("Stop the installation?");
  const std::string disc2 = Question("Please insert disc cd2");
  // The byte counts place the Cancel: 500 and 3000 fall between two entries of one archive, 1000
  // and 2000 between two archives, and 4000 after the last block, where the worker's check behind
  // its loop decides. A Cancel or a refused disc shows no error box; a broken archive shows one
  // and asks nothing.
  const Fault faults[] = {
      {"cancel inside a.rar", nothing, "1", 500, {}, {cancel}},
      {"cancel before b.rar", nothing, "1", 1000, {}, {cancel}},
      {"cancel before c.rar", nothing, "1", 2000, {}, {cancel}},
      {"cancel inside c.rar", nothing, "1", 3000, {}, {cancel}},
      {"cancel at the last block", nothing, "1", 4000, {}, {cancel}},
      {"a.rar missing", remove("a.rar"), "", {}, {"Cannot process package: D:\\a.rar"}, {}},
      {"b.rar missing", remove("b.rar"), "", {}, {"Cannot process package: D:\\b.rar"}, {}},
      {"c.rar missing", remove("c.rar"), "", {}, {"Cannot process package: D:\\c.rar"}, {}},
      {"a.rar cut short", truncate("a.rar"), "", {}, {UnpackError(12, "Data\\a2.pak")}, {}},
      {"b.rar cut short", truncate("b.rar"), "", {}, {UnpackError(12, "Data\\b.pak")}, {}},
      {"c.rar cut short", truncate("c.rar"), "", {}, {UnpackError(12, "Maps\\m2.map")}, {}},
      {"b.rar not an archive",
       [](const fs::path& disc, const fs::path&) { WriteBytes(disc / "b.rar", "not a RAR"); },
       "",
       {},
       {"Cannot process package: D:\\b.rar"},
       {}},
      {"second disc refused", remove("cd2"), "2", {}, {}, {disc2}},
      {"second disc asked again, then refused", remove("cd2"), "1\n2", {}, {}, {disc2, disc2}},
      {"a folder where a.rar writes",
       folder_at("Data/a1.pak"),
       "",
       {},
       {UnpackError(19, "Data\\a1.pak")},
       {}},
      {"a folder where b.rar writes",
       folder_at("Data/b.pak"),
       "",
       {},
       {UnpackError(19, "Data\\b.pak")},
       {}},
      {"a file where c.rar needs a folder",
       [](const fs::path&, const fs::path& game) { WriteBytes(game / "Maps", "a file"); },
       "",
       {},
       {UnpackError(16, "Maps\\m1.map")},
       {}},
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.name);
    // The script appends to its log, so the questions of the case before would be counted again.
    fs::remove(disc_ / "msgbox.log");
    // Clears away what the previous case prepared; the archives and the second marker are then put
    // back, as a case may have removed or damaged them.
    fs::remove_all(root_ / "drive_c" / "Games" / "Castellan");
    for (const Archive& archive : kArchives) WriteArchive(disc_ / archive.name, archive.entries);
    WriteBytes(disc_ / "cd2", "");
    fault.prepare(disc_, game_);
    Answers(fault.answers);
    // Noted after the preparation: the user's files belong to the state that must come back.
    const auto before = Tree(root_ / "drive_c");

    EXPECT_EQ(InstallCatchingBoxes(fault.cancel_at), fault.boxes);
    EXPECT_EQ(Tree(root_ / "drive_c"), before);
    EXPECT_EQ(Questions(), fault.questions);
    EXPECT_EQ(toolkit::g_CurrentPage, &g_App.installMenuPage);
    // The worker sets this flag on failures and on a refused disc too, and so sends them down the
    // same rollback as a confirmed Cancel.
    EXPECT_TRUE(g_App.cancelRequested);
    EXPECT_FALSE(g_App.installedOk);
  }
}

// Every way a run can end short, before the worker or inside it: the disc afterwards is exactly
// as it was (every file with its bytes, every folder), whatever the run made or replaced.
struct ShortRun {
  const char* name;
  const char* folder;  // the installation folder
  // Gets the whole of drive C:, as some cases also change the start menu.
  std::function<void(const fs::path& disc, const fs::path& c)> prepare;
  std::vector<std::pair<std::string, std::string>> strings;  // string-table lines replaced
  const char* answers;
  std::optional<std::uint64_t> cancel_at;
  // An empty list means here that the boxes are not compared, unlike in Fault, where it means that
  // none may appear.
  std::vector<std::string> boxes;
};

TEST_F(InstallEngineTest, EveryShortRunLeavesTheDiscExactlyAsItWas) {
  const auto nothing = [](const fs::path&, const fs::path&) {};
  // The user's own files where the game writes: a main executable, a game file, an empty folder.
  const auto own_files = [](const fs::path&, const fs::path& c) {
    // The three files are replaced at different times: the executable before the worker starts,
    // a1.pak by the first block and m2.map by the last. A Cancel at 1000 bytes therefore has two
    // of them to put back, and one at 4000 all three. The empty folder must survive the removal of
    // folders the run made.
    WriteBytes(c / "Games" / "Castellan" / "Castellan.exe", "my own program");
    WriteBytes(c / "Games" / "Castellan" / "Data" / "a1.pak", "my own a1");
    WriteBytes(c / "Games" / "Castellan" / "Maps" / "m2.map", "my own m2");
    fs::create_directories(c / "Games" / "Castellan" / "Empty");
  };
  // 5 + 300 + 4 = 309 characters; the box shows the first 259 of them.
  const std::string long_name = "Data\\" + std::string(300, 'n') + ".pak";
  const fs::path fixtures = fs::path(CASTELLAN_FIXTURES) / "rar";
  // C:\New does not exist, so these runs make a chain of folders and the rollback has to take away
  // the whole chain. That holds even for the runs that end early: StartInstall makes the folders
  // before it looks at the free space and asks for the first disc.
  const ShortRun runs[] = {
      {"out of space",
       "C:\\New\\Studio\\Castellan",
       nothing,
       {{"INT_SPACE_NEED\t1", "INT_SPACE_NEED\t999999999"}},
       "",
       {},
       {}},
      {"first disc refused",
       "C:\\New\\Studio\\Castellan",
       [](const fs::path& disc, const fs::path&) { fs::remove(disc / "cd1"); },
       {},
       "2",
       {},
       {}},
      {"cancel in new folders", "C:\\New\\Studio\\Castellan", nothing, {}, "1", 3000, {}},
      {"cancel over the user's files", kFolder, own_files, {}, "1", 1000, {}},
      {"cancel after the user's last file was replaced", kFolder, own_files, {}, "1", 4000, {}},
      {"failure over the user's files",
       kFolder,
       [own_files](const fs::path& disc, const fs::path& c) {
         own_files(disc, c);
         // m1.map still unpacks and the failure comes in m2.map, which is one of the user's own
         // files.
         Truncate(disc / "c.rar");
       },
       {},
       "",
       {},
       {UnpackError(12, "Maps\\m2.map")}},
      {"a name too long to record whole",
       "C:\\New\\Castellan",
       [long_name](const fs::path& disc, const fs::path&) {
         // The short entry goes first, so this archive has already written a file when the long
         // name stops it.
         WriteArchive(disc / "b.rar", {{"Data\\b.pak", "b"}, {long_name, "long"}});
       },
       {},
       "",
       {},
       {UnpackError(23, long_name.substr(0, 259))}},
      {"a RAR5 volume missing",
       "C:\\New\\Castellan",
       [fixtures](const fs::path& disc, const fs::path&) {
         fs::copy_file(fixtures / "rar5-multivolume.part1.rar", disc / "v.part1.rar");
       },
       {{"PATH_SOURCE0\tcd1:a.rar", "PATH_SOURCE0\tcd1:v.part1.rar"}},
       "",
       {},
       {}},
  };
  // Names from the disc that would reach other programs' folders: refused before anything is
  // written, with the key and the name in the box.
  const auto refused = [](const std::string& why) {
    // Puts a reason into the full text of the error box, so that the cases state just what
    // RefusedGameName returns.
    return std::vector<std::string>{
        "The installation data names a folder or a shortcut that cannot be used (" + why +
        "). Installation will not proceed"};
  };
  // Replaces the group's line of the string table with another group.
  const auto group = [](const char* text) {
    return std::pair<std::string, std::string>{"PATH_GAME_DIR\tStudio\\Castellan",
                                               std::string("PATH_GAME_DIR\t") + text};
  };
  // The cases with a refused name end in RefusedGameName, before the journal begins. Those with a
  // bad installation folder get past it and end in IsInstallFolderName: "C:\" has three characters
  // where more than three are needed, and the other two contain a "." or ".." part. The file in
  // the folder's place passes both, and the run ends when the folder cannot be made.
  const ShortRun hostile[] = {
      {"group of the program files",
       kFolder,
       nothing,
       {group(".")},
       "",
       {},
       refused("PATH_GAME_DIR: \".\" is not a folder name inside the start menu's programs")},
      {"group in Startup",
       kFolder,
       nothing,
       {group("Startup")},
       "",
       {},
       refused("PATH_GAME_DIR: \"Startup\" names the Startup folder")},
      {"group above the programs",
       kFolder,
       nothing,
       {group("..\\x")},
       "",
       {},
       refused("PATH_GAME_DIR: \"..\\x\" is not a folder name inside the start menu's programs")},
      {"group with a dot part", kFolder, nothing, {group("Studio\\.\\Game")}, "", {}, {}},
      {"group on a drive", kFolder, nothing, {group("C:\\Windows")}, "", {}, {}},
      {"shortcut into Startup",
       kFolder,
       nothing,
       {{"TXT_GAME_ICON_DESCR\tCastellan",
         "TXT_GAME_ICON_DESCR\t..\\Start Menu\\Programs\\Startup\\OtherApp"}},
       "",
       {},
       refused("TXT_GAME_ICON_DESCR: \"..\\Start Menu\\Programs\\Startup\\OtherApp\" is not a "
               "shortcut name")},
      {"empty shortcut name",
       kFolder,
       nothing,
       {{"TXT_UNINSTALL_ICON_DESCR\tUninstall Castellan", "TXT_UNINSTALL_ICON_DESCR\t"}},
       "",
       {},
       refused("TXT_UNINSTALL_ICON_DESCR: \"\" is not a shortcut name")},
      {"shortcut target outside the game",
       kFolder,
       nothing,
       {{"PATH_README\treadme.txt", "PATH_README\t..\\Other\\keep.txt"}},
       "",
       {},
       refused("PATH_README: \"..\\Other\\keep.txt\" is not a name inside the game's folder")},
      {"main executable over another program's file",
       kFolder,
       nothing,
       {{"PATH_MAIN_EXECUTABLE\tCastellan.exe", "PATH_MAIN_EXECUTABLE\t..\\Other\\keep.txt"}},
       "",
       {},
       refused("PATH_MAIN_EXECUTABLE: \"..\\Other\\keep.txt\" is not a name inside the game's "
               "folder")},
      {"install folder of the program files", "C:\\Games\\.", nothing, {}, "", {}, {}},
      {"install folder above", "C:\\Games\\Castellan\\..", nothing, {}, "", {}, {}},
      {"install folder on the drive itself", "C:\\", nothing, {}, "", {}, {}},
      {"a file where the install folder goes",
       kFolder,
       [](const fs::path&, const fs::path& c) {
         WriteBytes(c / "Games" / "Castellan", "the user's file");
       },
       {},
       "",
       {},
       {}},
      // Last: the link stays for the rest of this test.
      {"group reached through a link",
       kFolder,
       [](const fs::path&, const fs::path& c) {
         // "Studio" leads to Startup here, so the group "Studio\Castellan" would land in the
         // Startup folder although its text looks harmless. The names alone cannot show this; the
         // check has to look at the folders.
         const fs::path programs = c / "Users/Player/Start Menu/Programs";
         fs::create_directories(programs / "Startup");
         fs::create_directory_symlink(programs / "Startup", programs / "Studio");
       },
       {},
       "",
       {},
       refused("PATH_GAME_DIR: \"Studio\\Castellan\" is reached through a link")},
  };
  // Joins both tables for one loop and keeps their order, so that the case with the link stays the
  // last.
  std::vector<const ShortRun*> all;
  for (const ShortRun& run : runs) all.push_back(&run);
  for (const ShortRun& run : hostile) all.push_back(&run);
  const bool have_fixtures = fs::exists(fixtures / "rar5-multivolume.part1.rar");
  for (const ShortRun* each : all) {
    const ShortRun& run = *each;
    SCOPED_TRACE(run.name);
    // The RAR5 case depends on a sample file that may not be there, and is passed over without it.
    if (std::string(run.name).find("RAR5") != std::string::npos && !have_fixtures) continue;
    fs::remove(disc_ / "msgbox.log");
    // Both places that a case can install into are emptied, and the archives and the first marker
    // are restored.
    fs::remove_all(root_ / "drive_c" / "Games" / "Castellan");
    fs::remove_all(root_ / "drive_c" / "New");
    for (const Archive& archive : kArchives) WriteArchive(disc_ / archive.name, archive.entries);
    WriteBytes(disc_ / "cd1", "");
    std::string strings = kStrings;
    // Starts from a fresh copy of kStrings for each case, so replacements do not add up. A text
    // that is not found makes replace throw, so a mistyped line cannot pass as an unchanged table.
    for (const auto& [from, to] : run.strings) strings.replace(strings.find(from), from.size(), to);
    WriteBytes(disc_ / "strings.txt", strings);
    ASSERT_TRUE(strtable::g_StringTable.Load("D:\\strings.txt"));
    g_App.installFolder = run.folder;
    run.prepare(disc_, root_ / "drive_c");
    Answers(run.answers);
    const auto before = Tree(root_ / "drive_c");

    const std::vector<std::string> boxes = InstallCatchingBoxes(run.cancel_at);
    // Most of the folder cases and the questions answered with No leave this empty; for them the
    // tree and the page are what counts.
    if (!run.boxes.empty()) {
      EXPECT_EQ(boxes, run.boxes);
    }
    EXPECT_EQ(Tree(root_ / "drive_c"), before);
    // The page reached depends on how far the run got: one that ends before its worker starts
    // stays where it was, one that rolls back from the worker goes to the installation menu. None
    // may reach the quality page.
    EXPECT_NE(toolkit::g_CurrentPage, &g_App.qualityPage);
  }
}

// The quality page's settings pack fails once finishing has begun: the whole run rolls back.
TEST_F(InstallEngineTest, AFailingSettingsPackRollsBackTheWholeRun) {
  WriteArchive(disc_ / "settingsLow.pak", {{"Settings\\low.ini", std::string(2000, 'q')}});
  Truncate(disc_ / "settingsLow.pak");
  // Noted before the archives are unpacked: the failing pack has to undo the whole installation,
  // not just its own file.
  const auto before = Tree(root_ / "drive_c");
  Install();
  ASSERT_EQ(toolkit::g_CurrentPage, &g_App.qualityPage);
  Answers("1\n");  // the low-quality box
  // The page reads the mouse position from these globals. The point lies on the low-quality box,
  // and a press followed by a release makes the click that checks it.
  toolkit::g_MouseX = 250;
  toolkit::g_MouseY = 280;
  g_App.qualityPage.Mouse(toolkit::mouse::kLeftDown);
  g_App.qualityPage.Mouse(toolkit::mouse::kLeftUp);
  ASSERT_EQ(g_App.qualityPage.ChosenPack(), "settingsLow.pak");
  ::testing::internal::CaptureStderr();
  pages::ContinueWithQuality();
  EXPECT_NE(::testing::internal::GetCapturedStderr().find(UnpackError(12, "Settings\\low.ini")),
            std::string::npos);
  // Works off what the rollback left for the UI thread before the tree and the page are looked at.
  g_App.MessageLoop();
  EXPECT_EQ(Tree(root_ / "drive_c"), before);
  EXPECT_EQ(toolkit::g_CurrentPage, &g_App.installMenuPage);
  // The page keeps its boxes for the next test: unchecked again.
  g_App.qualityPage.Mouse(toolkit::mouse::kLeftDown);
  g_App.qualityPage.Mouse(toolkit::mouse::kLeftUp);
  EXPECT_FALSE(g_App.qualityPage.ChosenPack());
}

TEST_F(InstallEngineTest, AFinishedRunKeepsWhatItReplacedNowhere) {
  // The user's own a1.pak is replaced by the run. Its old bytes are needed only as long as the run
  // can still be undone.
  WriteBytes(game_ / "Data" / "a1.pak", "my own a1");
  Install();
  ASSERT_EQ(toolkit::g_CurrentPage, &g_App.qualityPage);
  // Declines the two additional installations that kStrings names, in slots 0 and 2.
  Answers("2\n2\n");
  g_App.FinishInstall();
  EXPECT_EQ(ReadBytes(game_ / "Data" / "a1.pak"), std::string(500, 'a'));
  EXPECT_EQ(Tree(game_ / "Data").size(), 3u);  // a1.pak, a2.pak, b.pak: no copy kept aside
}

// A run that finds a stale InstallDir (from an installation whose folder is gone) finishes in
// the folder it installed into.
TEST_F(InstallEngineTest, AStaleInstallDirDoesNotTakeOverTheFinishing) {
  // Written before the run, so the value is in the registry when finishing begins and would lead
  // it to a folder that does not exist.
  ASSERT_TRUE(platform::registry::WriteString(Hive::CurrentUser, table::kGameKey,
                                              table::kInstallDir, "C:\\Old\\Castellan"));
  Install();
  ASSERT_EQ(toolkit::g_CurrentPage, &g_App.qualityPage);
  Answers("2\n2\n");
  g_App.FinishInstall();
  EXPECT_EQ(g_App.installFolder, kFolder);
  EXPECT_TRUE(fs::exists(game_ / "install.log"));
  EXPECT_TRUE(fs::exists(game_ / "uninstall.exe"));
  // Finishing replaces the old value with the folder of this run.
  EXPECT_EQ(*platform::registry::ReadString(Hive::CurrentUser, table::kGameKey, table::kInstallDir),
            kFolder);
  const std::string shortcut =
      ReadBytes(platform::paths::ToHostPath("C:\\Users\\Player\\Desktop\\Castellan.lnk"));
  // The shortcut file doubles the backslashes of its target, and this literal doubles them again.
  EXPECT_NE(shortcut.find("X-Windows-Target=C:\\\\Games\\\\Castellan\\\\Castellan.exe"),
            std::string::npos)
      << shortcut;
  EXPECT_FALSE(fs::exists(root_ / "drive_c" / "Old"));
}

// The finishing steps check the names again (the additional installation's run finishes without
// a run of its own): a refused group makes no group and the rest finishes; a refused shortcut
// text fails the finishing, which undoes the whole run. Nothing of the user's is touched.
TEST_F(InstallEngineTest, FinishingMakesNothingForRefusedNames) {
  const fs::path user = root_ / "drive_c" / "Users" / "Player";
  // `from` and `to` replace a line of the string table, `error` is a part of what must appear on
  // stderr, and `finished` tells whether the installation stays.
  struct Case {
    std::string from, to;
    const char* error;
    bool finished;
  };
  const Case cases[] = {
      {"PATH_GAME_DIR\tStudio\\Castellan", "PATH_GAME_DIR\tStartup", "no program group", true},
      {"TXT_GAME_ICON_DESCR\tCastellan",
       "TXT_GAME_ICON_DESCR\t..\\Start Menu\\Programs\\Startup\\OtherApp",
       "Cannot finish the installation", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    // The run itself gets the good table, because StartInstall would refuse the bad name. The
    // table is exchanged between the unpacking and the finishing, so that the finishing's own
    // check is the one that meets it.
    WriteBytes(disc_ / "strings.txt", kStrings);
    ASSERT_TRUE(strtable::g_StringTable.Load("D:\\strings.txt"));
    Install();
    ASSERT_EQ(toolkit::g_CurrentPage, &g_App.qualityPage);
    // The file a refused shortcut text would overwrite: from the desktop folder, "..\Start
    // Menu\Programs\Startup\OtherApp" with ".lnk" added leads exactly here.
    WriteBytes(user / "Start Menu/Programs/Startup/OtherApp.lnk", "another program's");
    // The user's own folders; the installer's bookkeeping in Temp is its own.
    const auto shown = [&] {
      // A finished run rightly puts its shortcut on the desktop, so in that case an empty map
      // stands for the desktop and just the start menu is compared.
      return std::pair(c.finished ? decltype(Tree(user)){} : Tree(user / "Desktop"),
                       Tree(user / "Start Menu"));
    };
    const auto before = shown();
    std::string strings = kStrings;
    strings.replace(strings.find(c.from), c.from.size(), c.to);
    WriteBytes(disc_ / "strings.txt", strings);
    ASSERT_TRUE(strtable::g_StringTable.Load("D:\\strings.txt"));
    Answers("2\n2\n");
    ::testing::internal::CaptureStderr();
    g_App.FinishInstall();
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find(c.error), std::string::npos) << errors;
    EXPECT_EQ(shown(), before);
    EXPECT_EQ(fs::exists(game_ / "uninstall.exe"), c.finished);
    EXPECT_EQ(ReadBytes(game_ / "install.log").find("Start Menu"), std::string::npos);
    EXPECT_EQ(fs::exists(game_), c.finished);
    // The case that finishes leaves the game installed; the next one must start without it.
    fs::remove_all(game_);
  }
}

platform::display::Event CloseEvent() {
  platform::display::Event event;
  event.kind = platform::display::EventKind::Quit;
  return event;
}

// Closing the window is a confirmed Cancel: at any moment of the unpacking, and after it (the
// quality page), before finishing. The second disc is missing: a closed window asks for nothing.
TEST_F(InstallEngineTest, ClosingTheWindowRollsBackBeforeTheProcessEnds) {
  fs::remove(disc_ / "cd2");
  // 500 closes the window between the two entries of a.rar. 1000 closes it when a.rar is done,
  // just before the worker would look for the second disc.
  for (std::uint64_t close_at : {500u, 1000u}) {
    SCOPED_TRACE(close_at);
    fs::remove(disc_ / "msgbox.log");
    const auto before = Tree(root_ / "drive_c");
    install::UnpackSession& session = InstallSession();
    // The fixture's hook goes on being called, and it is put back before the local flags that the
    // new hook refers to are gone.
    const auto counting = session.set_fraction;
    std::atomic<bool> closed{false};
    std::atomic<bool> reached{false};
    session.set_fraction = [&](float fraction) {
      counting(fraction);
      if (session.done >= close_at) {
        reached = true;
        // The UI thread takes the close while the worker is inside this block.
        for (int i = 0; i < 1000 && !closed; ++i) {
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
      }
    };
    g_App.StartInstall();
    for (int i = 0; i < 1000 && !reached; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    g_App.mainWindow->Inject(CloseEvent());
    g_App.PumpEvents();
    // Set after PumpEvents has dealt with the close, so the worker leaves its block with the
    // cancel already requested. Released earlier, it could run on and ask for the second disc.
    closed = true;
    // Nothing here joins the worker, so the message loop must have done so by the time it returns,
    // which is checked below.
    g_App.MessageLoop();
    session.set_fraction = counting;
    EXPECT_FALSE(g_App.workerThread.joinable());
    EXPECT_EQ(Tree(root_ / "drive_c"), before);
    EXPECT_EQ(toolkit::g_CurrentPage, &g_App.installMenuPage);
    EXPECT_TRUE(Questions().empty());
  }
  // Unpacked whole, on the quality page.
  WriteBytes(disc_ / "cd2", "");
  const auto before = Tree(root_ / "drive_c");
  g_App.StartInstall();
  // The worker sets installedOk just before it queues the turn to the quality page. The close may
  // thus be handled before or after that turn, and both ways must end in the rollback.
  for (int i = 0; i < 1000 && !g_App.installedOk; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  g_App.mainWindow->Inject(CloseEvent());
  g_App.PumpEvents();
  g_App.MessageLoop();
  EXPECT_EQ(Tree(root_ / "drive_c"), before);
  EXPECT_EQ(toolkit::g_CurrentPage, &g_App.installMenuPage);
}

// A shortcut file as the desktop layer writes it: a program is run, a document opened with the
// desktop's opener, and a web address is a link, which has no working folder.
std::string ShortcutBytes(const std::string& name, const std::string& target) {
  const auto doubled = [](std::string text) {
    // Continues two characters on, behind the pair just made; one step less would find the added
    // backslash and never end. "C:\a" becomes "C:\\a".
    for (std::size_t at = text.find('\\'); at != std::string::npos; at = text.find('\\', at + 2)) {
      text.insert(at, 1, '\\');
    }
    return text;
  };
  const std::string host = platform::paths::ToHostPath(target).string();
  const std::string path = "\nPath=" + platform::paths::ToHostPath(kFolder).string();
  // The address is tested first, then ".exe"; any other target, such as readme.txt, counts as a
  // document. Exec and Path hold host paths, while the X-Windows lines at the end keep the Windows
  // form.
  const std::string runs =
      target.starts_with("http://") ? "Link\nName=" + name + "\nURL=" + target
      : target.ends_with(".exe")
          ? "Application\nName=" + name + "\nExec=\"" + host + "\"" + path
          : "Application\nName=" + name + "\nExec=xdg-open \"" + host + "\"" + path;
  return "[Desktop Entry]\nType=" + runs + "\nX-Windows-Target=" + doubled(target) +
         "\nX-Windows-WorkingFolder=" + doubled(kFolder) + "\n";
}

TEST_F(InstallEngineTest, FinishingLeavesLogSlotsRegistryAndShortcuts) {
  // These scripts each leave an empty file beside themselves, which shows afterwards whether they
  // were started.
  WriteProgram(disc_ / "Setup.exe", "#!/bin/sh\n: > \"${0%/*}/relaunched\"\n");
  WriteProgram(disc_ / "extra.sh", "#!/bin/sh\n: > \"${0%/*}/extra.ran\"\n");
  WriteProgram(disc_ / "other.sh", "#!/bin/sh\n: > \"${0%/*}/other.ran\"\n");
  WriteArchive(disc_ / "settingsLow.pak", {{"Settings\\low.ini", "quality=low"}});
  // The path of the disc program, which the finishing starts again at its end.
  ASSERT_TRUE(platform::registry::WriteString(Hive::CurrentUser, table::kGameKey, table::kExeCDPath,
                                              "D:\\Setup.exe"));
  Install();
  ASSERT_EQ(toolkit::g_CurrentPage, &g_App.qualityPage);

  // The low-quality box, then Continue; the extra installation is accepted, the other refused.
  Answers("1\n2\n");
  toolkit::g_MouseX = 250;
  toolkit::g_MouseY = 280;
  g_App.qualityPage.Mouse(toolkit::mouse::kLeftDown);
  g_App.qualityPage.Mouse(toolkit::mouse::kLeftUp);
  ASSERT_EQ(g_App.qualityPage.ChosenPack(), "settingsLow.pak");
  pages::ContinueWithQuality();

  EXPECT_EQ(ReadBytes(game_ / "Settings" / "low.ini"), "quality=low");
  EXPECT_EQ(ReadBytes(game_ / "uninstall.exe"), "the uninstaller");
  const std::string desktop = "C:\\Users\\Player\\Desktop\\";
  const std::string group = "C:\\Users\\Player\\Start Menu\\Programs\\Studio\\Castellan\\";
  std::string log;
  // The log repeats the run's recorded list first. The settings pack, the shortcuts with the
  // folders made for them, and the copied uninstaller follow in the order they were made, so a
  // change in the order of the finishing steps changes this text.
  for (const std::string& entry : kInstalledFiles) log += entry + "\r\n";
  log +=
      "C:\\Games\\Castellan\\\r\n"
      "Settings\\low.ini\r\n" +
      desktop + "Castellan.lnk\r\n" + "C:\\Users\\Player\\Start Menu\\Programs\\Studio\\\r\n" +
      group + "\r\n" + "C:\\Games\\Castellan\\uninstall.exe\r\n" + group + "Castellan.lnk\r\n" +
      group + "Register Castellan.lnk\r\n" + group + "Read me.lnk\r\n" + group +
      "Castellan on the web.lnk\r\n" + group +
      "Uninstall Castellan.lnk\r\n"
      "addinstf.bin\r\n"
      "uninstall.exe\r\n"
      "Media\\strings.txt\r\n"
      "Media\r\n";
  EXPECT_EQ(ReadBytes(game_ / "install.log"), log);
  EXPECT_EQ(ReadBytes(game_ / "addinstf.bin"), std::string(16, '\1'));

  // Five of the seven rows of kGroupShortcuts have what they need here, and the desktop has one
  // shortcut more. Below "Studio" that gives five files and the group's own folder, the six
  // entries counted further down.
  const struct {
    std::string file;
    std::string name;
    std::string target;
  } shortcuts[] = {
      {desktop + "Castellan.lnk", "Castellan", "C:\\Games\\Castellan\\Castellan.exe"},
      {group + "Castellan.lnk", "Castellan", "C:\\Games\\Castellan\\Castellan.exe"},
      {group + "Register Castellan.lnk", "Register Castellan",
       "C:\\Games\\Castellan\\Register\\register.exe"},
      {group + "Read me.lnk", "Read me", "C:\\Games\\Castellan\\readme.txt"},
      {group + "Castellan on the web.lnk", "Castellan on the web", "http://www.example.com/"},
      {group + "Uninstall Castellan.lnk", "Uninstall Castellan",
       "C:\\Games\\Castellan\\uninstall.exe"},
  };
  for (const auto& shortcut : shortcuts) {
    EXPECT_EQ(ReadBytes(platform::paths::ToHostPath(shortcut.file)),
              ShortcutBytes(shortcut.name, shortcut.target))
        << shortcut.file;
  }
  // Empty texts make no shortcut; the group's first level holds only the group.
  EXPECT_EQ(
      Tree(platform::paths::ToHostPath("C:\\Users\\Player\\Start Menu\\Programs\\Studio")).size(),
      6u);

  // A value that is not there becomes a visible text, so the comparison fails with a readable
  // message.
  const auto read = [](Hive hive, const char* key, const char* name) {
    auto value = platform::registry::ReadString(hive, key, name);
    return value ? *value : "<missing>";
  };
  EXPECT_EQ(read(Hive::CurrentUser, table::kGameKey, table::kInstallDir), kFolder);
  EXPECT_EQ(read(Hive::CurrentUser, table::kGameKey, table::kVersionString), "1.0.3");
  // The game's own values are kept for the user, the uninstall entry for the machine.
  EXPECT_EQ(read(Hive::LocalMachine, table::kUninstallKey, table::kDisplayName), "Castellan");
  EXPECT_EQ(read(Hive::LocalMachine, table::kUninstallKey, table::kUninstallString),
            "C:\\Games\\Castellan\\uninstall.exe");

  // The questions come in slot order: the first is answered Yes and its script runs, the second
  // No.
  EXPECT_EQ(Questions(), (std::vector<std::string>{Question("Install the extra?"),
                                                   Question("Install the other?")}));
  EXPECT_TRUE(fs::exists(disc_ / "extra.ran"));
  EXPECT_FALSE(fs::exists(disc_ / "other.ran"));
  // The disc program is started again without waiting; its start is awaited here, boundedly.
  for (int i = 0; i < 500 && !fs::exists(disc_ / "relaunched"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(fs::exists(disc_ / "relaunched"));
  // The page keeps its boxes for the next test: unchecked again.
  toolkit::g_MouseX = 250;
  toolkit::g_MouseY = 280;
  g_App.qualityPage.Mouse(toolkit::mouse::kLeftDown);
  g_App.qualityPage.Mouse(toolkit::mouse::kLeftUp);
  EXPECT_FALSE(g_App.qualityPage.ChosenPack());
}

}  // namespace
}  // namespace installer
