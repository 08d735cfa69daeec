// The player-name screen and players.txt on the stand-in host.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "menuplug/menuplug.h"
#include "menuplug/tests/screen_test_util.h"
#include "platform/testing.h"

namespace menuplug {
namespace {

using platform::testing::ReadBytes;
using platform::testing::WriteBytes;
using ::testing::ElementsAre;
using namespace menuplug::testing;

// Widget indexes: background, name box, then a mark and a text button per row, OK, cancel.
constexpr int kNameBox = 1;
// Marks and buttons alternate after the background and the name box, so row 2 has its mark at 6
// and its button at 7.
int MarkOf(int row) {
  return 2 + 2 * row;
}
int RowButton(int row) {
  return 3 + 2 * row;
}
// Counted from the end because the number of rows varies: three rows make ten widgets with OK at
// 8, no rows make four with OK at 2.
int Ok(const DialogsSystem& set) {
  return static_cast<int>(set.widgets.size()) - 2;
}
int Cancel(const DialogsSystem& set) {
  return static_cast<int>(set.widgets.size()) - 1;
}

// Runs the real EnterName in a temporary current directory, so players.txt is found by its bare
// name. Members are built in declaration order and in_folder_ takes its path from folder_, so
// folder_ has to stay first.
class PlayerName : public ::testing::Test {
 protected:
  void SetUp() override { qelt_host::Reset(); }
  void TearDown() override { qelt_host::Reset(); }

  // Runs the screen over `file` (none when nullopt); `act` runs at the start of each pass.
  bool Run(std::optional<std::string> file, std::function<void(int, DialogsSystem&)> act) {
    // The file must be in place before EnterName, which reads it while building the rows.
    if (file) WriteBytes(folder_ / "players.txt", *file);
    OnEachPass(std::move(act));
    return EnterName();
  }
  std::string Written() const { return ReadBytes(folder_ / "players.txt"); }

  platform::testing::TempDir folder_;
  platform::testing::ScopedCurrentDir in_folder_{folder_.path()};
};

// Gives the bytes of a players.txt with one name per line, each ended by CR LF, which is also the
// form the screen is expected to write.
std::string Names(std::initializer_list<const char*> names) {
  std::string bytes;
  for (const char* name : names) bytes += std::string(name) + "\r\n";
  return bytes;
}

// Follows one whole run: the widgets as built, the file after OK, and the order of the host calls.
TEST_F(PlayerName, ChoosingAListedNamePutsItFirst) {
  std::vector<std::string> widgets;
  EXPECT_TRUE(Run(Names({"B", "A", "C"}), [&](int frame, DialogsSystem& set) {
    if (frame == 0) {
      widgets = qelt_host::DescribeWidgets(set);
      EXPECT_STREQ(PlName, "B");
      EXPECT_EQ(set.hint_mode, -1);
      // The click is only queued here and handled later in the pass, so OK waits for the next
      // frame, when "A" is already the chosen name.
      ClickOn(*set.widgets[RowButton(1)]);
    }
    if (frame == 1) ClickOn(*set.widgets[Ok(set)]);
  }));
  EXPECT_EQ(Written(), Names({"A", "B", "C"}));
  EXPECT_STREQ(PlName, "A");

  const std::string gp = " Interface\\Player_Name #";
  // The host puts a text button's text at 6,3 in its frame; rows move it by +1 and -2.
  auto row = [&](int j, const char* name) {
    // Row 1, for example, lies at y 171 + 26 = 197 with picture 8 for its mark and 5 for its
    // button. Pictures repeat after three rows because of j % 3. Row 0 has no code in its
    // description.
    return std::vector<std::string>{
        "GPPicture 92," + std::to_string(171 + 26 * j) + gp + std::to_string(7 + j % 3) +
            " flags=0x1",
        "GP_TextButton 92," + std::to_string(171 + 26 * j) + gp + std::to_string(4 + j % 3) +
            " \"" + name + "\" WhiteFont/YellowFont text at 7,1" +
            (j ? " code=" + std::to_string(j) : "") + " click=MMChooseName flags=0x81"};
  };
  std::vector<std::string> expected = {
      "Picture 0,0 Interface\\Background_Player_Name.bmp flags=0x81",
      "InputBox 175,546 PlName max 16 250x40 WhiteFont/YellowFont unframed flags=0x83"};
  for (auto [j, name] : {std::pair{0, "B"}, {1, "A"}, {2, "C"}})
    for (const auto& line : row(j, name)) expected.push_back(line);
  expected.push_back("GP_Button 113,594" + gp + "0/1 code=245 click=MMItemChoose flags=0x81");
  expected.push_back("GP_Button 333,594" + gp + "2/3 code=246 click=MMItemChoose flags=0x81");
  EXPECT_EQ(widgets, expected);

  // ElementsAre wants exactly these entries in this order. Both player data calls carry the new
  // name "A", and the objects are released in the reverse order of their creation. Writing
  // players.txt leaves no entry here, so the file is checked separately above.
  EXPECT_THAT(LogFrom("LoadFog"),
              ElementsAre("LoadFog 2", "LocalGP Interface\\Player_Name",
                          "SQPicture Interface\\Background_Player_Name.bmp", "DialogsSystem 0 0",
                          "Gopen players.txt r", "Gclose", "SlowLoadPalette 2\\kilm_1.pal",
                          "LoadPlayerData A", "SavePlayerData A", "SlowUnLoadPalette 2\\kilm_1.pal",
                          "~DialogsSystem", "~SQPicture Interface\\Background_Player_Name.bmp",
                          "~LocalGP Interface\\Player_Name"));
}

// The new name counts towards the limit of twelve, so "Zed" pushes out N12 while N1 to N11 each
// move down a line.
TEST_F(PlayerName, ATypedNameGoesFirstAndTheFullListLosesItsLast) {
  std::string twelve;
  for (int i = 1; i <= 12; ++i) twelve += "N" + std::to_string(i) + "\r\n";
  EXPECT_TRUE(Run(twelve, [&](int frame, DialogsSystem& set) {
    if (frame == 0) {
      // The box starts with the first listed name, which has to be erased before typing or the
      // result would be "N1Zed".
      Backspaces(2);  // "N1" -> ""
      Type("Zed");
    }
    if (frame == 1) {
      EXPECT_STREQ(PlName, "Zed");
      ClickOn(*set.widgets[Ok(set)]);
    }
  }));
  std::string expected = "Zed\r\n";
  for (int i = 1; i <= 11; ++i) expected += "N" + std::to_string(i) + "\r\n";
  EXPECT_EQ(Written(), expected);
}

// Each case confirms the first row untouched, so `written` shows how the list is saved again:
// PlName first, then the rows that differ from it. With B, A, B the result is B, A, because both
// rows equal to the chosen name are left out.
TEST_F(PlayerName, ReadingTheList) {
  struct Case {
    const char* name;
    std::string file;
    std::vector<std::string> rows;
    std::string written;  // after OK on the first row
  };
  std::string long_name(200, 'x');
  std::string thirteen;
  for (int i = 1; i <= 13; ++i) thirteen += "P" + std::to_string(i) + "\r\n";
  const Case cases[] = {
      {"a blank line hides the rest", Names({"A", "", "B"}), {"A"}, Names({"A"})},
      {"line feeds alone", "B\nA\nB\n", {"B", "A", "B"}, Names({"B", "A"})},
      {"no final line end", "B\r\nA", {"B", "A"}, Names({"B", "A"})},
      {"at most twelve rows",
       thirteen,
       {"P1", "P2", "P3", "P4", "P5", "P6", "P7", "P8", "P9", "P10", "P11", "P12"},
       thirteen.substr(0, thirteen.find("P13"))},
      // The row keeps 127 bytes; PlName holds 16 of them, so both are written.
      {"a long name",
       long_name + "\r\n",
       {std::string(127, 'x')},
       std::string(16, 'x') + "\r\n" + std::string(127, 'x') + "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // SetUp runs once for the whole test, not per case, so host state left by the previous case
    // has to be cleared here.
    qelt_host::Reset();
    std::vector<std::string> rows;
    EXPECT_TRUE(Run(c.file, [&](int frame, DialogsSystem& set) {
      if (frame != 0) return;
      // Only the rows are GP_TextButton, so the cast passes over the background, name box, marks,
      // OK and cancel.
      for (auto& widget : set.widgets)
        if (auto* row = dynamic_cast<GP_TextButton*>(widget.get())) rows.push_back(row->text);
      ClickOn(*set.widgets[Ok(set)]);
    }));
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(Written(), c.written);
  }
}

// Tries OK twice without a name, by a click and by setting its code directly. The screen must
// survive both and end only through cancel in frame 3, which makes Run return false.
TEST_F(PlayerName, AnEmptyNameCannotBeConfirmed) {
  EXPECT_FALSE(Run(std::nullopt, [&](int frame, DialogsSystem& set) {
    if (frame == 0) {
      EXPECT_EQ(set.widgets.size(), 4u);  // no rows
    }
    if (frame == 1) {
      EXPECT_EQ(set.widgets[Ok(set)]->flags & qelt::kEnabled, 0);
      ClickOn(*set.widgets[Ok(set)]);
    }
    if (frame == 2) {
      // Forced past the disabled button, 245 is still refused.
      ItemChoose = 245;
    }
    if (frame == 3) ClickOn(*set.widgets[Cancel(set)]);
  }));
  EXPECT_EQ(Written(), "<missing>");
  // The count compares whole entries, so this looks for a load with an empty name after the space.
  EXPECT_EQ(std::count(qelt_host::CallLog().begin(), qelt_host::CallLog().end(), "LoadPlayerData "),
            0);
}

TEST_F(PlayerName, WithoutAFileTheCurrentNameIsKeptAndSaved) {
  // Set after the Reset in SetUp and before the screen opens, so it stands for a name left from
  // earlier.
  strcpy(PlName, "Old");
  EXPECT_TRUE(Run(std::nullopt, [&](int frame, DialogsSystem& set) {
    if (frame == 1) ClickOn(*set.widgets[Ok(set)]);
  }));
  EXPECT_EQ(Written(), Names({"Old"}));
}

// Choosing "A" changes the name in memory, but the file must keep its old order. The log checks
// show that leaving by cancel still unloads the palette once and releases the pictures.
TEST_F(PlayerName, CancelWritesNothing) {
  EXPECT_FALSE(Run(Names({"B", "A"}), [&](int frame, DialogsSystem& set) {
    if (frame == 0) ClickOn(*set.widgets[RowButton(1)]);
    if (frame == 1) ClickOn(*set.widgets[Cancel(set)]);
  }));
  EXPECT_EQ(Written(), Names({"B", "A"}));
  EXPECT_EQ(qelt_host::CallLog().back(), "~LocalGP Interface\\Player_Name");
  EXPECT_EQ(std::count(qelt_host::CallLog().begin(), qelt_host::CallLog().end(),
                       "SlowUnLoadPalette 2\\kilm_1.pal"),
            1);
}

// The mark follows the last chosen row, not the text: after "C" becomes "Cx" no row matches the
// name, yet row 2 stays marked. No mark shows in frame 0, and the first row has one by frame 1
// without a click.
TEST_F(PlayerName, TheChosenRowKeepsItsMarkWhileTheNameIsTyped) {
  EXPECT_TRUE(Run(Names({"B", "A", "C"}), [&](int frame, DialogsSystem& set) {
    auto marks = [&] {
      std::vector<bool> shown;
      for (int j = 0; j < 3; ++j) shown.push_back(set.widgets[MarkOf(j)]->flags & qelt::kVisible);
      return shown;
    };
    if (frame == 0) {
      EXPECT_THAT(marks(), ElementsAre(false, false, false));
    }
    if (frame == 1) {
      EXPECT_THAT(marks(), ElementsAre(true, false, false));
      ClickOn(*set.widgets[RowButton(2)]);
    }
    if (frame == 2) {
      EXPECT_THAT(marks(), ElementsAre(false, false, true));
      Type("x");
    }
    if (frame == 3) {
      EXPECT_STREQ(PlName, "Cx");
      EXPECT_THAT(marks(), ElementsAre(false, false, true));
      ClickOn(*set.widgets[Ok(set)]);
    }
  }));
  // "Cx" equals no listed name, so nothing is dropped and "C" stays in the list beside it.
  EXPECT_EQ(Written(), Names({"Cx", "B", "A", "C"}));
}

// Failure to save the list must not stop the player: Run still returns true, and the player data
// is loaded and saved under the typed name.
TEST_F(PlayerName, AFileThatCannotBeWrittenIsSkipped) {
  std::filesystem::create_directory(folder_ / "players.txt");  // cannot be replaced by a file
  EXPECT_TRUE(Run(std::nullopt, [&](int frame, DialogsSystem& set) {
    if (frame == 0) Type("Ann");
    if (frame == 1) ClickOn(*set.widgets[Ok(set)]);
  }));
  EXPECT_THAT(
      LogFrom("LoadPlayerData"),
      ElementsAre("LoadPlayerData Ann", "SavePlayerData Ann", "SlowUnLoadPalette 2\\kilm_1.pal",
                  "~DialogsSystem", "~SQPicture Interface\\Background_Player_Name.bmp",
                  "~LocalGP Interface\\Player_Name"));
}

}  // namespace
}  // namespace menuplug
