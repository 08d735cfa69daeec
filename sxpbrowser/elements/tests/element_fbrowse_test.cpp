// The file browser over drives in a temporary fake root.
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
#include "sxpbrowser/elements/element_text.h"
#include "sxpbrowser/pages/tests/page_fixture.h"

namespace sxpbrowser {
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
    id_ = RegisterCallback(FileBrowser_OnCommand);
  }
  ~FileBrowserTest() override {
    _ExFree(g_PendingClick.text);
    g_PendingClick = PendingClick{};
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
  ComboBox* Drives() { return dynamic_cast<ComboBox*>(page_->boxes[0]->dialogs->widgets[0]); }

  // One list entry as the browser writes it.
  std::string Entry(int k, const std::string& command, const std::string& text) {
    std::string y = k == 0 ? "0" : "%FDR" + std::to_string(k - 1);
    return "#txt[%FDR" + std::to_string(k) + "](%files[x:0,y:" + y + ",w:1000,h:1000],{LW_proc&" +
           std::to_string(id_) + "&" + command + "},\"{" + text + "}\")\n";
  }

  platform::testing::TempDir root_;
  platform::testing::ScopedEnv root_env_;
  std::uint32_t id_;
};

TEST_F(FileBrowserTest, ListsAFolderAsPageSourceAndLoadsIt) {
  ASSERT_EQ(ParseIn("C:\\Games\\"), -1);
  EXPECT_EQ(Var("%folder"), "C:\\Games");
  EXPECT_EQ(Var("%path"), "");
  EXPECT_EQ(Var("%fname"), "");
  std::string up = "|Internet/Cash/folder.gp,0,0,1,1|.." + std::string(71, ' ');
  std::string folder = "|Internet/Cash/folder.gp,0,0,0,0|";
  EXPECT_EQ(ReadCache(kFileListName), "<%files>\n#font(RC12,BC12,RC12)\n" + Entry(0, "updir", up) +
                                          Entry(1, "chdir&Maps", folder + "Maps") +
                                          Entry(2, "chdir&Saves", folder + "Saves") +
                                          Entry(3, "file&B.sav", "B.sav") +
                                          Entry(4, "file&a.sav", "a.sav") + "<%files>\n");
  EXPECT_EQ(PendingText(), kFileListCommand);
  EXPECT_EQ(g_PendingClick.browser, &browser_);

  // The drives from C: on, the folder's drive chosen.
  ComboBox* drives = Drives();
  ASSERT_EQ(drives->line_count, 2);
  EXPECT_STREQ(drives->lines[0], "C:\\");
  EXPECT_STREQ(drives->lines[1], "D:\\");
  EXPECT_EQ(drives->current_line, 0);
}

TEST_F(FileBrowserTest, ADriveRootHasNoWayUp) {
  // The test's current folder lies on no drive: the list starts at drive C.
  ASSERT_EQ(ParseIn(""), -1);
  EXPECT_EQ(Var("%folder"), "C:");
  std::string list = ReadCache(kFileListName);
  EXPECT_EQ(list.find("updir"), std::string::npos);
  EXPECT_NE(list.find(Entry(0, "chdir&Games", "|Internet/Cash/folder.gp,0,0,0,0|Games")),
            std::string::npos);
}

TEST_F(FileBrowserTest, AtMost400FilesUpperCaseFirst) {
  for (int i = 0; i < 225; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%03d", i);
    Write(std::string("drive_c/Many/") + name);
    name[0] = 'f';
    Write(std::string("drive_c/Many/") + name);
  }
  ASSERT_EQ(ParseIn("C:\\Many"), -1);
  std::string list = ReadCache(kFileListName);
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
  EXPECT_EQ(ReadCache(kFileListName),
            "<%files>\n#font(RC12,BC12,RC12)\n" + Entry(0, "file&d1.txt", "d1.txt") + "<%files>\n");
}

TEST_F(FileBrowserTest, ClicksMoveThroughFoldersAndChooseFiles) {
  ASSERT_EQ(ParseIn("C:\\Games"), -1);
  auto call = [](std::vector<std::string> arguments) {
    std::vector<char*> pointers;
    for (std::string& a : arguments) pointers.push_back(a.data());
    FileBrowser_OnCommand(pointers.data(), static_cast<int>(pointers.size()));
  };
  call({"chdir", "Saves", "0_1"});
  EXPECT_EQ(Var("%folder"), "C:\\Games\\Saves");
  EXPECT_NE(ReadCache(kFileListName).find("file&s1.sav"), std::string::npos);
  call({"file", "s1.sav", "0_1"});
  EXPECT_EQ(Var("%path"), "C:/Games/Saves/s1.sav");
  EXPECT_EQ(Var("%fname"), "s1.sav");
  call({"updir", "0_1"});
  EXPECT_EQ(Var("%folder"), "C:\\Games");
  call({"updir"});
  call({"updir"});  // no separator left: the drive stays
  EXPECT_EQ(Var("%folder"), "C:");

  // Names from a click are entries of the folder, never paths.
  call({"chdir", "..\\.."});
  call({"chdir", ".."});
  call({"chdir", "Games/../.."});
  call({"file", "..\\secret"});
  call({"file"});
  call({"copy", "x"});
  EXPECT_EQ(Var("%folder"), "C:");
  EXPECT_EQ(Var("%path"), "C:/Games/Saves/s1.sav");
  // A folder variable that a page set off the drives chooses nothing.
  std::strcpy(browser_.FindPageVariable("%folder"), "/etc");
  call({"file", "passwd"});
  EXPECT_EQ(Var("%fname"), "s1.sav");
}

TEST_F(FileBrowserTest, TheListBecomesLinksOfThePageAndAnswersReachTheCallback) {
  const_cast<ElementType*>(FindElementType("#txt"))->create = CreateText;
  ASSERT_EQ(ParseIn("C:\\Games"), -1);
  // What LW_file does with the list: its part of the page is replaced and the page rebuilt.
  ReplaceTaggedParts(page_, ReadCache(kFileListName).c_str());
  FileRebuildFlag = true;
  page_->Rebuild();
  FileRebuildFlag = false;
  PageBox* files = FindBox(page_, "%files");
  ASSERT_NE(files, nullptr);
  const PlacedElement* maps = FindPlaced(files, "%FDR1");
  ASSERT_NE(maps, nullptr);
  std::string bound;
  for (int i = maps->firstWidget; i < maps->endWidget; ++i) {
    if (files->dialogs->widgets[i]->text != nullptr) bound = files->dialogs->widgets[i]->text;
  }
  EXPECT_EQ(bound, "LW_proc&" + std::to_string(id_) + "&chdir&Maps");
  EXPECT_NE(FindPlaced(files, "%FDR4"), nullptr);

  // An answer calls the current file browser; it may name entries, never paths.
  auto answer = [](const std::string& text) {
    messaging::CommandList list;
    list.ParseText(text.c_str());
    ProcessAnswerCommands(list);
  };
  answer("TW|LW_proc&" + std::to_string(id_) + "&chdir&Maps&0_1");
  EXPECT_EQ(Var("%folder"), "C:\\Games\\Maps");
  answer("TW|LW_proc&" + std::to_string(id_) + "&chdir&..\\5C..&0_1");
  answer("TW|LW_proc&" + std::to_string(id_) + "&file&..\\5Csecret&0_1");
  EXPECT_EQ(Var("%folder"), "C:\\Games\\Maps");
  EXPECT_EQ(Var("%path"), "");
}

TEST_F(FileBrowserTest, NothingWithoutTheDropDownOrAfterThePageLayoutWent) {
  ASSERT_EQ(Parse("#ebox[%files](x:0,y:30,x1:299,y1:299)"
                  "#fbrowse({%folder}{%path}{%fname},%drv,%files,*.*)"),
            -1);
  EXPECT_EQ(page_->frameHandlerCount, 0);
  EXPECT_EQ(PendingText(), "");

  ASSERT_EQ(ParseIn("C:\\Games"), -1);
  page_->DropLayout();
  char chdir[] = "chdir";
  char maps[] = "Maps";
  char* arguments[] = {chdir, maps};
  FileBrowser_OnCommand(arguments, 2);
  EXPECT_EQ(Var("%folder"), "C:\\Games");
}

TEST_F(FileBrowserTest, APageRebuiltWithItsListAsksForNoNewList) {
  FileRebuildFlag = true;
  int result = ParseIn("C:\\Games");
  FileRebuildFlag = false;
  ASSERT_EQ(result, -1);
  EXPECT_EQ(PendingText(), "");
  EXPECT_EQ(ReadCache(kFileListName), "<missing>");
}

}  // namespace
}  // namespace sxpbrowser
