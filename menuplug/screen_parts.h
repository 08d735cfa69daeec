// Pieces every menu screen is built from.
#pragma once

#include "host/qelt.h"

namespace menuplug {

// The palette the connection and name screens fade in and out.
inline constexpr const char* kMenuPalette = "2\\kilm_1.pal";

// Choice codes shared by several screens.
inline constexpr int kOk = 245;
inline constexpr int kBack = 246;

// How the host plays the mouse sound of a hinted button.
inline constexpr int kMouseSoundStyle = 0x4321;

// The hint font of the hinted screens: sprite package "rom10" drawn white, shown at (18, 701).
class HintFont {
 public:
  HintFont() { font_.SetWhiteColor(); }
  void GiveTo(DialogsSystem& set) {
    set.hint_font = &font_;
    set.hint_x = 18;
    set.hint_y = 701;
  }

 private:
  LocalGP package_{"rom10"};
  RLCFont font_{package_.GPID};
};

// The screen's background picture as the set's first widget.
inline void AddBackground(DialogsSystem& set, SQPicture& background) {
  set.addPicture(nullptr, 0, 0, &background, &background, &background);
}

// A sprite button that reports `code` through MMItemChoose.
inline GP_Button* AddChoiceButton(DialogsSystem& set, int x, int y, int package, int frame,
                                  int active_frame, int code) {
  GP_Button* button = set.addGP_Button(nullptr, x, y, package, frame, active_frame);
  button->code = code;
  button->on_click = &MMItemChoose;
  return button;
}

// A choice button with a hint text and the mouse sound.
inline GP_Button* AddHintedButton(DialogsSystem& set, int x, int y, int package, int frame,
                                  int code, const char* hint_id) {
  GP_Button* button = AddChoiceButton(set, x, y, package, frame, frame + 1, code);
  button->hint = GetTextByID(hint_id);
  button->AssignSound(GETS("@MOUSESOUND"), kMouseSoundStyle);
  return button;
}

// Runs a screen; an exception from the host ends it (its objects released on the way out) with
// `on_failure`, so nothing is thrown back into the host.
template <class R, class Screen>
R Guarded(Screen screen, R on_failure) {
  try {
    return screen();
  } catch (...) {
    return on_failure;
  }
}

}  // namespace menuplug
