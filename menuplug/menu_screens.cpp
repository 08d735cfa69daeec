// The four screens that the host's own menu loops run: main menu, options, single player and
// multiplayer.
#include <algorithm>

#include "menuplug/menuplug.h"
#include "menuplug/screen_parts.h"

namespace menuplug {
namespace {

// Builds each menu from host widgets and hands the finished set to a host loop, whose result goes
// back to the caller unchanged. Package, background, hint font and widget set are locals of the
// screen function, so they live as long as the loop call and are released in reverse order when it
// returns or throws. The three hinted menus feed a table of codes and hint ids to one column
// helper, while the options screen places its widgets singly and passes pointers to them on. The
// exports at the end turn an exception into the screen's leaving code.
struct MenuItem {
  int code;
  const char* hint_id;
};

// Menu buttons stand in one column at x 76, 82 pixels apart, each on two frames of the
// screen's package (2k at rest, 2k + 1 under the mouse).
template <size_t N>
void AddMenuColumn(DialogsSystem& set, int package, int top, const MenuItem (&items)[N]) {
  // The index gives both place and artwork, so a table's order must match the package's frame
  // order. With top 140, k = 2 lands at y 304 on frames 4 and 5.
  for (size_t k = 0; k < N; ++k)
    AddHintedButton(set, 76, top + 82 * static_cast<int>(k), package, 2 * static_cast<int>(k),
                    items[k].code, items[k].hint_id);
}

int MainMenu() {
  SetRLCWindow(0, 0, RealLx, RSCRSizeY, SCRSizeX);
  CBar(0, 0, RealLx, RSCRSizeY, 0);
  LocalGP package("Interface\\Main_Menu");
  HintFont hint_font;
  SQPicture background("Interface\\Background_Main_Menu.bmp");
  DialogsSystem set(0, 0);
  // The set stores the address of this object's font, so the hint font has to be declared before
  // the set and is destroyed after it.
  hint_font.GiveTo(set);
  AddBackground(set, background);
  static constexpr MenuItem kItems[] = {{241, "MMSINGLE"},  {242, "MMMULTI"}, {247, "MMLOAD"},
                                        {252, "MMOPTIONS"}, {243, "MMVIDEO"}, {255, "MMEXIT"}};
  AddMenuColumn(set, package.GPID, 140, kItems);
  // The build text ends at the screen's right edge.
  set.addTextButton(nullptr, 1024 - GetRLCStrWidth(BuildVersion, &SmallYellowFont1), 748,
                    BuildVersion, &SmallYellowFont, &SmallYellowFont1, &SmallYellowFont, 0);
  return processMainMenu_InternalLoop(&set);
}

GPPicture* AddHiddenPicture(DialogsSystem& set, int x, int y, int package, int frame) {
  GPPicture* picture = set.addGPPicture(nullptr, x, y, package, frame);
  // Clears the visible bit alone: the flags go from 0x81 to 0x1, and the picture stays enabled.
  picture->flags &= ~qelt::kVisible;
  return picture;
}

// `position` is in slider units from 0 to `maximum`; callers convert a setting first, as with
// ScrollSpeed 4, which is passed as position 2 of 8.
GP_ScrollBar* AddSlider(DialogsSystem& set, int y, int maximum, int position, int package) {
  return set.addGP_ScrollBarL(nullptr, 242, y, maximum, position, package, 12, 260, 12, 0, 0);
}

ComboBox* AddDropDown(DialogsSystem& set, int y, int package) {
  return set.addGP_ComboBox(nullptr, 240, y, package, 0, 9, 0, &WhiteFont, &YellowFont, nullptr);
}

bool Options() {
  LocalGP package("Interface\\Options");
  HintFont hint_font;
  SQPicture background("Interface\\Background_options.bmp");
  DialogsSystem set(0, 0);
  hint_font.GiveTo(set);
  AddBackground(set, background);
  int gp = package.GPID;
  AddChoiceButton(set, 113, 557, gp, 8, 9, kOk);
  AddChoiceButton(set, 333, 557, gp, 10, 11, 255);

  // The limits are written to the globals themselves, so they last even when the screen is
  // cancelled: 150 becomes 100, -5 becomes 0.
  FPSTime = std::clamp(FPSTime, 0, 100);
  // The slider's position 0 stands for speed 2; without this floor a speed of 1 would give
  // position -1.
  ScrollSpeed = std::max(ScrollSpeed, 2);
  GPPicture* music_mark = AddHiddenPicture(set, 240, 314, gp, 13);
  GPPicture* sound_mark = AddHiddenPicture(set, 240, 340, gp, 14);
  GPPicture* speed_mark = AddHiddenPicture(set, 240, 444, gp, 15);
  GPPicture* fps_mark = AddHiddenPicture(set, 240, 470, gp, 16);
  // This slider runs against its setting: FPSTime 30 is shown at position 70.
  GP_ScrollBar* fps = AddSlider(set, 483, 100, 100 - FPSTime, gp);
  GP_ScrollBar* scroll_speed = AddSlider(set, 457, 8, ScrollSpeed - 2, gp);
  GP_ScrollBar* sound_volume = AddSlider(set, 353, 100, WarSound, gp);
  // MidiSound is refreshed from the CD volume before the slider takes it, so the slider opens at
  // the volume in force.
  MidiSound = GetCDVolume();
  GP_ScrollBar* music_volume = AddSlider(set, 327, 100, MidiSound, gp);

  ComboBox* first = AddDropDown(set, 211, gp);
  first->drop_height = 100;
  GP_Button* record = AddChoiceButton(set, 240, 496, gp, 20, 19, 77);
  GP_Button* record_mode = set.addGP_Button(nullptr, 270, 496, gp, 24, 23);
  InputBox* record_file =
      set.addInputBox(nullptr, 275, 496, RECFILE, 120, 240, 26, &YellowFont, &WhiteFont);
  ComboBox* game_speed = AddDropDown(set, 418, gp);
  game_speed->AddLine(GetTextByID("SLOWMOD"));
  game_speed->AddLine(GetTextByID("FASTMOD"));
  ComboBox* music = AddDropDown(set, 288, gp);
  music->AddLine(GetTextByID("NOCD"));
  music->AddLine(GetTextByID("NATMUS"));
  music->AddLine(GetTextByID("RNDMUS"));

  // The argument order differs from the creation order, and many neighbours share a type, so two
  // swapped sliders or marks would still compile. The pointers are good only while `set` lives,
  // which covers this call.
  return ProcessMenuOptions_InternalLoop(&set, music, record_mode, record_file, record, music_mark,
                                         sound_mark, speed_mark, fps_mark, music_volume,
                                         sound_volume, fps, scroll_speed, first, game_speed);
}

int SinglePlayer() {
  LocalGP package("Interface\\Single_Player");
  SQPicture background("Interface\\Background_Single_Player.bmp");
  HintFont hint_font;
  DialogsSystem set(0, 0);
  hint_font.GiveTo(set);
  AddBackground(set, background);
  static constexpr MenuItem kItems[] = {
      {1, "SCOMPAGIN"}, {2, "SMISSION"}, {3, "SRANDOM"}, {5, "SBACK"}};
  AddMenuColumn(set, package.GPID, 202, kItems);
  LoadPlayerData();
  LoadFog(2);
  return MM_ProcessSinglePlayer_InternalLoop(&set);
}

// Codes 1, 2 and 5 are also used by the single-player screen, so a result means something only
// together with the screen that returned it.
int MultiPlayer() {
  LocalGP package("Interface\\Multi_Player");
  HintFont hint_font;
  SQPicture background("Interface\\Background_Multi_Player.bmp");
  DialogsSystem set(0, 0);
  hint_font.GiveTo(set);
  AddBackground(set, background);
  static constexpr MenuItem kItems[] = {{1, "MDEATHM"}, {2, "MHISTBATT"}, {5, "MBACK"}};
  AddMenuColumn(set, package.GPID, 250, kItems);
  return MM_ProcessMultiPlayer_InternalLoop(&set);
}

}  // namespace
}  // namespace menuplug

CASTELLAN_EXPORT int processMainMenu() {
  return menuplug::Guarded(menuplug::MainMenu, 255);
}

// False is also the cancel result. Values already clamped, and MidiSound, keep their new contents
// after a failure.
CASTELLAN_EXPORT bool ProcessMenuOptions() {
  return menuplug::Guarded(menuplug::Options, false);
}

CASTELLAN_EXPORT int MM_ProcessSinglePlayer() {
  return menuplug::Guarded(menuplug::SinglePlayer, 5);
}

CASTELLAN_EXPORT int MM_ProcessMultiPlayer() {
  return menuplug::Guarded(menuplug::MultiPlayer, 5);
}
