// The player-name screen: the name box over PlName, the list of names from players.txt, OK
// and cancel, run by the plug-in's own loop.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "menuplug/menuplug.h"
#include "menuplug/players_file.h"
#include "menuplug/screen_parts.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace menuplug {
namespace {

// Lets the player pick a listed name or type one, both straight into the host's PlName buffer. A
// clicked row arrives through NameChoose, which the loop turns into a new PlName and a new
// selected row; the two choice buttons report through ItemChoose, which ends the loop. Only OK
// rewrites the list and then loads and saves the player's data. Cancelling leaves the file alone,
// but PlName keeps what was put into it.
constexpr int kCancel = 246;

// A row's index is also its button's code, so rows must keep their order once they are built.
struct Row {
  std::string name;
  GPPicture* mark;  // shown while the row is the selected one
};

// PlName takes at most what its buffer holds; a longer listed name is cut.
void SetPlayerName(const std::string& name) {
  size_t length = std::min(name.size(), sizeof PlName - 1);
  std::memcpy(PlName, name.data(), length);
  PlName[length] = 0;
}

std::vector<Row> AddRows(DialogsSystem& set, int package) {
  std::vector<Row> rows;
  GFILE* file = Gopen(kPlayersFile, "r");
  // A list that cannot be opened is no error: the screen runs without rows and PlName stays as the
  // host left it.
  if (!file) return rows;
  for (const std::string& name : ReadPlayerNames(file)) {
    int j = static_cast<int>(rows.size());
    int y = 171 + 26 * j;
    // Three artworks repeat down the list: row 4 stands at y 275 with mark frame 8 and button
    // frame 5.
    GPPicture* mark = set.addGPPicture(nullptr, 92, y, package, 7 + j % 3);
    mark->flags &= ~qelt::kVisible;
    GP_TextButton* button = set.addGP_TextButton(nullptr, 92, y, name.c_str(), package, 4 + j % 3,
                                                 &WhiteFont, &YellowFont);
    button->code = j;
    button->on_click = &MMChooseName;
    button->text_dx += 1;
    button->text_dy -= 2;
    rows.push_back({name, mark});
  }
  Gclose(file);
  return rows;
}

// PlName goes first and its older entry is dropped: rows A, B with PlName B are written as B, A. A
// new name on top of twelve rows pushes out the last one.
void SavePlayers(const std::vector<Row>& rows) {
  std::vector<std::string> listed;
  for (const Row& row : rows) listed.push_back(row.name);
  // A file that cannot be written leaves the old one; the screen goes on without it.
  (void)platform::files::WriteFileAtomic(platform::paths::ToHostPath(kPlayersFile),
                                         FormatPlayerNames(PlName, listed));
}

bool EnterNameScreen() {
  LoadFog(2);
  LocalGP package("Interface\\Player_Name");
  SQPicture background("Interface\\Background_Player_Name.bmp");
  DialogsSystem set(0, 0);
  set.hint_mode = -1;
  AddBackground(set, background);
  int gp = package.GPID;
  InputBox* name_box =
      set.addInputBox(nullptr, 175, 546, PlName, 16, 250, 40, &WhiteFont, &YellowFont, false);
  name_box->flags |= qelt::kNameEntry;

  KeyPressed = false;
  std::vector<Row> rows = AddRows(set, gp);
  int selected = -1;
  if (!rows.empty()) {
    SetPlayerName(rows[0].name);
    selected = 0;
  }
  GP_Button* ok = AddChoiceButton(set, 113, 594, gp, 0, 1, kOk);
  AddChoiceButton(set, 333, 594, gp, 2, 3, kCancel);

  // -1 means nothing chosen yet; a code left over from an earlier screen would end the loop after
  // its first pass.
  ItemChoose = -1;
  NameChoose = -1;
  KeyPressed = false;
  bool first_pass = true;
  do {
    ProcessMessages();
    StdKeys();
    set.ProcessDialogs();
    set.RefreshView();
    if (NameChoose != -1) {
      if (NameChoose >= 0 && NameChoose < static_cast<int>(rows.size())) {
        SetPlayerName(rows[NameChoose].name);
        selected = NameChoose;
      }
      // Resetting after each click lets the player edit the copied name; otherwise the next pass
      // would overwrite the typing.
      NameChoose = -1;
    }
    if (PlName[0]) {
      ok->flags |= qelt::kEnabled;
    } else {
      ok->flags &= ~qelt::kEnabled;
      // OK may have been clicked in the same pass that left the box empty. Withdrawing it keeps
      // the loop running, so an empty name never reaches SavePlayers.
      if (ItemChoose == kOk) ItemChoose = -1;
    }
    if (first_pass) SlowLoadPalette(kMenuPalette);
    first_pass = false;
    for (int j = 0; j < static_cast<int>(rows.size()); ++j) {
      if (j == selected)
        rows[j].mark->flags |= qelt::kVisible;
      else
        rows[j].mark->flags &= ~qelt::kVisible;
    }
  } while (ItemChoose == -1);

  if (ItemChoose != kOk) {
    SlowUnLoadPalette(kMenuPalette);
    return false;
  }
  SavePlayers(rows);
  LoadPlayerData();
  SavePlayerData();
  SlowUnLoadPalette(kMenuPalette);
  return true;
}

}  // namespace
}  // namespace menuplug

CASTELLAN_EXPORT bool EnterName() {
  return menuplug::Guarded(menuplug::EnterNameScreen, false);
}
