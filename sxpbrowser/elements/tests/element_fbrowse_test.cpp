// The file browser over drives in a temporary fake root, whose drive C holds the game folder
// "C:\Games". Clicks run through the real command runner and LW passes: the user's as the frame
// loop runs them, answers as the answer pass does.
#include "sxpbrowser/elements/element_fbrowse.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "host/engine.h"
#include "messaging/command_list.h"
#include "platform/testing.h"
#include "sxpbrowser/commands/callback_registry.h"
#include "sxpbrowser/commands/lw_commands.h"
#include "sxpbrowser/commands/page_content.h"
#include "sxpbrowser/commands/picked_files.h"
#include "sxpbrowser/commands/run_command.h"
#include "sxpbrowser/commands/user_acts.h"
#include "sxpbrowser/elements/element_text.h"
#include "sxpbrowser/pages/neighbour_recorder.h"
#include "sxpbrowser/pages/tests/page_fixture.h"

namespace sxpbrowser {

// The page fixture clears what a recording click command saw; here clicks run for real.
NeighbourCalls& RecordedNeighbourCalls() {
  static NeighbourCalls calls;
  return calls;
}

namespace {

// A drop-down in the box, as the page's own drop-down element would make it.
bool CreateDropDown(Browser*, PageBox* box, int* x0, int* y0, int*, int*, int, char**, int, char**,
                    const char*) {
  box->dialogs->addGP_ComboBoxDLX(nullptr, *x0, *y0, 100, -1, 0, 9, 0, &YellowFont, &WhiteFont,
                                  nullptr);
  return true;
}

constexpr char kPage[] =
    "#ebox[%top](x:0,y:0,x1:299,y1:29)"
    "#cbb[%drv](%top[x:0,y:0,w:100,h:20],{%x})"
    "#ebox[%files](x:0,y:30,x1:299,y1:299)"
    "#fbrowse({%folder}{%path}{%fname},%drv,%files,*.*)\n<%files>\n<%files>\n";

class FileBrowserTest : public testing::PageTest {
 protected:
  FileBrowserTest() : root_env_("CASTELLAN_ROOT", root_.path().string()) {
    const_cast<ElementType*>(FindElementType("#fbrowse"))->create = FileBrowser_Create;
    const_cast<ElementType*>(FindElementType("#cbb"))->create = CreateDropDown;
    // The LW pass runs every routed list (the requests it leaves are recorded).
    Router().SetOutgoingHook([this](Browser* browser, messaging::CommandList& list, bool newPage) {
      ProcessOutgoingCommands(*browser, list, newPage);
      for (int c = 0; c < list.count; ++c) {
        const messaging::Command& command = list.commands[c];
        for (int a = 0; command.name[0] != '\0' && a < command.argc; ++a)
          sent_.emplace_back(command.args[a], static_cast<std::size_t>(command.arglens[a]));
      }
    });
    Write("drive_c/Games/a.sav");
    Write("drive_c/Games/B.sav");
    Write("drive_c/Games/bad&name.sav");
    Write("drive_c/Games/or|this");
    Write("drive_c/Games/quote\".sav");
    Write("drive_c/Games/brace}.sav");
    Write("drive_c/Games/tag<x>.sav");
    Write("drive_c/Games/line\nbreak");
    Write("drive_c/Games/Saves/s1.sav");
    std::filesystem::create_directories(root_ / "drive_c/Games/Maps");
    std::filesystem::create_directories(root_ / "drive_c/Games/no&dir");
    Write("drive_d/d1.txt");
    std::filesystem::create_directories(root_ / "drive_a");
    platform::testing::WriteBytes(root_ / "drive_c/Users/Player/Documents/diary.txt", "DIARY");
    id_ = RegisterCallback(FileBrowser_OnCommand);
  }
  ~FileBrowserTest() override {
    _ExFree(g_PendingClick.text);
    g_PendingClick = PendingClick{};
    FileBrowser_Forget();
    ForgetPickedFiles();
  }

  void Write(const std::string& name) { platform::testing::WriteBytes(root_ / name, "x"); }

  // Parses the page with the folder variable holding `folder` beforehand.
  int ParseIn(const char* folder) {
    std::strcpy(page_->GetOrAddVariable("%folder", 512), folder);
    return Parse(kPage);
  }

  std::string Var(const char* name) {
    const char* value = browser_.FindPageVariable(name);
    return value != nullptr ? value : "<none>";
  }
  std::string PendingText() { return g_PendingClick.text != nullptr ? g_PendingClick.text : ""; }
  std::string List() {
    return platform::testing::ReadBytes(game_ / "Internet/Cash" / kFileListName);
  }

  // The user clicks a link of the list: its command runs at the end of the frame.
  void Click(const std::string& command) {
    StoreUserClick(&browser_, ("LW_proc&" + std::to_string(id_) + "&" + command).c_str());
    RunPendingClick();
  }
  // An answer of the service carries the same command.
  void Answer(const std::string& command) {
    messaging::CommandList list;
    list.ParseText(("TW|LW_proc&" + std::to_string(id_) + "&" + command + "&0_1").c_str());
    ProcessAnswerCommands(list);
  }
  // What LW_file does with the list: its part of the page is replaced and the page rebuilt.
  void LoadList() {
    _ExFree(g_PendingClick.text);
    g_PendingClick = PendingClick{};
    ReplaceTaggedParts(page_, List().c_str());
    FileRebuildFlag = true;
    page_->Rebuild();
    FileRebuildFlag = false;
  }
  // True when a request carried `bytes`.
  bool Sent(const std::string& bytes) {
    for (const std::string& argument : sent_)
      if (argument.find(bytes) != std::string::npos) return true;
    return false;
  }
  ComboBox* Drives() { return dynamic_cast<ComboBox*>(page_->boxes[0]->dialogs->widgets[0]); }

  // One list entry as the browser writes it.
  std::string Entry(int k, const std::string& command, const std::string& text) {
    std::string y = k == 0 ? "0" : "%FDR" + std::to_string(k - 1);
    return "#txt[%FDR" + std::to_string(k) + "](%files[x:0,y:" + y + ",w:1000,h:1000],{LW_proc&" +
           std::to_string(id_) + "&" + command + "},\"{" + text + "}\")\n";
  }

  platform::testing::TempDir root_;
  platform::testing::ScopedEnv root_env_;
  std::filesystem::path game_ = root_ / "drive_c/Games";
  bool made_ = std::filesystem::create_directories(game_ / "Internet/Cash");
  testing::ScopedGameFolder game_folder_{game_};
  std::uint32_t id_;
  std::vector<std::string> sent_;
};

TEST_F(FileBrowserTest, ListsAFolderAsPageSourceAndLoadsIt) {
  ASSERT_EQ(ParseIn("C:\\Games\\"), -1);
  EXPECT_EQ(Var("%folder"), "C:\\Games");
  EXPECT_EQ(Var("%path"), "");
  EXPECT_EQ(Var("%fname"), "");
  std::string up = "|Internet/Cash/folder.gp,0,0,1,1|.." + std::string(71, ' ');
  std::string folder = "|Internet/Cash/folder.gp,0,0,0,0|";
  EXPECT_EQ(List(), "<%files>\n#font(RC12,BC12,RC12)\n" + Entry(0, "updir", up) +
                        Entry(1, "chdir&Internet", folder + "Internet") +
                        Entry(2, "chdir&Maps", folder + "Maps") +
                        Entry(3, "chdir&Saves", folder + "Saves") +
                        Entry(4, "file&B.sav", "B.sav") + Entry(5, "file&a.sav", "a.sav") +
                        "<%files>\n");
  EXPECT_EQ(PendingText(), kFileListCommand);
  EXPECT_EQ(g_PendingClick.browser, &browser_);
  EXPECT_FALSE(g_PendingClick.byUser);

  // The drives from C: on, the folder's drive chosen.
  ComboBox* drives = Drives();
  ASSERT_EQ(drives->line_count, 2);
  EXPECT_STREQ(drives->lines[0], "C:\\");
  EXPECT_STREQ(drives->lines[1], "D:\\");
  EXPECT_EQ(drives->current_line, 0);
}

TEST_F(FileBrowserTest, ADriveRootHasNoWayUp) {
  // An empty folder variable: the current folder, the game folder here.
  ASSERT_EQ(ParseIn(""), -1);
  EXPECT_EQ(Var("%folder"), "C:\\Games");
  Click("updir");
  EXPECT_EQ(Var("%folder"), "C:");
  std::string list = List();
  EXPECT_EQ(list.find("updir"), std::string::npos);
  EXPECT_NE(list.find(Entry(0, "chdir&Games", "|Internet/Cash/folder.gp,0,0,0,0|Games")),
            std::string::npos);
}

TEST_F(FileBrowserTest, AtMost400FilesUpperCaseFirst) {
  for (int i = 0; i < 225; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%03d", i);
    Write(std::string("drive_c/Games/Many/") + name);
    name[0] = 'f';
    Write(std::string("drive_c/Games/Many/") + name);
  }
  ASSERT_EQ(ParseIn("C:\\Games\\Many"), -1);
  std::string list = List();
  std::size_t count = 0;
  for (std::size_t at = list.find("&file&"); at != std::string::npos;
       at = list.find("&file&", at + 1)) {
    ++count;
  }
  EXPECT_EQ(count, 400u);
  EXPECT_LT(list.find("file&F224"), list.find("file&f000"));
  EXPECT_NE(list.find("file&f174"), std::string::npos);
  EXPECT_EQ(list.find("file&f175"), std::string::npos);
}

TEST_F(FileBrowserTest, AnotherDriveListsItsRootOnTheNextFrame) {
  ASSERT_EQ(ParseIn("C:\\Games"), -1);
  auto* fb = static_cast<FileBrowser*>(page_->frameHandlers[0].data);
  FileBrowser_Process(&browser_, fb, sizeof *fb);
  EXPECT_EQ(Var("%folder"), "C:\\Games");  // nothing chosen yet
  Drives()->current_line = 1;
  FileBrowser_Process(&browser_, fb, sizeof *fb);
  EXPECT_EQ(Var("%folder"), "D:");
  EXPECT_EQ(List(),
            "<%files>\n#font(RC12,BC12,RC12)\n" + Entry(0, "file&d1.txt", "d1.txt") + "<%files>\n");
  // The user's choice: the list's entries now pick there.
  Click("file&d1.txt");
  EXPECT_EQ(Var("%path"), "D:/d1.txt");
}

TEST_F(FileBrowserTest, ClicksMoveThroughFoldersAndChooseFiles) {
  ASSERT_EQ(ParseIn("C:\\Games"), -1);
  Click("chdir&Saves");
  EXPECT_EQ(Var("%folder"), "C:\\Games\\Saves");
  EXPECT_NE(List().find("file&s1.sav"), std::string::npos);
  Click("file&s1.sav");
  EXPECT_EQ(Var("%path"), "C:/Games/Saves/s1.sav");
  EXPECT_EQ(Var("%fname"), "s1.sav");
  EXPECT_TRUE(WasPicked("C:/Games/Saves/s1.sav"));
  Click("updir");
  EXPECT_EQ(Var("%folder"), "C:\\Games");
  Click("updir");
  Click("updir");  // a drive root has no way up
  EXPECT_EQ(Var("%folder"), "C:");

  // A click names an entry the list offers, never a path nor another name.
  for (const char* command :
       {"chdir&..\\5C..", "chdir&..", "chdir&Games/../..", "chdir&Saves", "chdir&nothere",
        "file&..\\5Csecret", "file", "file&s1.sav", "copy&x"}) {
    Click(command);
  }
  EXPECT_EQ(Var("%folder"), "C:");
  EXPECT_EQ(Var("%path"), "C:/Games/Saves/s1.sav");
  // Nor does the folder variable, which a page may write, move what a click acts on.
  std::strcpy(browser_.FindPageVariable("%folder"), "C:\\Users\\Player\\Documents");
  Click("file&diary.txt");
  EXPECT_EQ(Var("%fname"), "s1.sav");
  Click("chdir&Games");
  EXPECT_EQ(Var("%folder"), "C:\\Games");
}

TEST_F(FileBrowserTest, TheListBecomesLinksOfThePageThatOnlyTheUsersClicksFollow) {
  const_cast<ElementType*>(FindElementType("#txt"))->create = CreateText;
  ASSERT_EQ(ParseIn("C:\\Games"), -1);
  LoadList();
  PageBox* files = FindBox(page_, "%files");
  ASSERT_NE(files, nullptr);
  const PlacedElement* maps = FindPlaced(files, "%FDR2");
  ASSERT_NE(maps, nullptr);
  SimpleDialog* link = nullptr;
  for (int i = maps->firstWidget; i < maps->endWidget; ++i) {
    if (files->dialogs->widgets[i]->text != nullptr) link = files->dialogs->widgets[i];
  }
  ASSERT_NE(link, nullptr);
  EXPECT_STREQ(link->text, ("LW_proc&" + std::to_string(id_) + "&chdir&Maps").c_str());
  EXPECT_NE(FindPlaced(files, "%FDR5"), nullptr);

  // Answers, timers and the page's own text name the callback with entries of the list: nothing.
  Answer("chdir&Maps");
  Answer("file&a.sav");
  RunCommand(&browser_, ("LW_proc&" + std::to_string(id_) + "&file&a.sav").c_str());
  EXPECT_EQ(Var("%folder"), "C:\\Games");
  EXPECT_EQ(Var("%path"), "");
  EXPECT_FALSE(WasPicked("C:/Games/a.sav"));

  // The user's click on the link, as the host reports it, runs at the end of the frame.
  link->on_click(link);
  EXPECT_TRUE(g_PendingClick.byUser);
  RunPendingClick();
  EXPECT_EQ(Var("%folder"), "C:\\Games\\Maps");
}

TEST_F(FileBrowserTest, AnAnswerNeitherOpensTheUsersFoldersNorPicksTheirFiles) {
  // The service names the user's documents as the folder, then a file there, then attaches it.
  ASSERT_EQ(ParseIn("C:\\Users\\Player\\Documents"), -1);
  EXPECT_EQ(Var("%folder"), "C:\\Games");  // the current folder instead
  EXPECT_EQ(List().find("diary"), std::string::npos);
  Answer("file&diary.txt");
  RunCommand(&browser_, "TW|up&<@%path>");
  std::strcpy(browser_.FindPageVariable("%path"), "C:/Users/Player/Documents/diary.txt");
  RunCommand(&browser_, "TW|up&<@%path>");
  EXPECT_FALSE(Sent("DIARY"));

  // Where the user went, an answer still picks nothing.
  for (const char* step : {"updir", "chdir&Users", "chdir&Player", "chdir&Documents"}) Click(step);
  EXPECT_NE(List().find("file&diary.txt"), std::string::npos);
  Answer("file&diary.txt");
  EXPECT_EQ(Var("%fname"), "");
  RunCommand(&browser_, "TW|up&<@%path>");
  EXPECT_FALSE(Sent("DIARY"));

  // The user's own pick is the page's to send.
  Click("file&diary.txt");
  RunCommand(&browser_, "TW|up&<@%path>");
  EXPECT_TRUE(Sent("DIARY"));
}

TEST_F(FileBrowserTest, NothingWithoutTheDropDownOrAfterThePageLayoutWent) {
  ASSERT_EQ(Parse("#ebox[%files](x:0,y:30,x1:299,y1:299)"
                  "#fbrowse({%folder}{%path}{%fname},%drv,%files,*.*)"),
            -1);
  EXPECT_EQ(page_->frameHandlerCount, 0);
  EXPECT_EQ(PendingText(), "");

  ASSERT_EQ(ParseIn("C:\\Games"), -1);
  page_->DropLayout();
  Click("chdir&Maps");
  EXPECT_EQ(Var("%folder"), "C:\\Games");
}

TEST_F(FileBrowserTest, APageRebuiltWithItsListAsksForNoNewList) {
  FileRebuildFlag = true;
  int result = ParseIn("C:\\Games");
  FileRebuildFlag = false;
  ASSERT_EQ(result, -1);
  EXPECT_EQ(PendingText(), "");
  EXPECT_EQ(List(), "<missing>");
}

}  // namespace
}  // namespace sxpbrowser
