// The seven wizard pages of the installer and the actions behind their menus.
//
// Every page is a UiPage drawn in the 550 x 440 panel (positions are panel pixels). Build makes
// the page's widgets from its table (pictures, menus of click regions under one hover group,
// text view, edit box, check boxes, progress bar) and returns whether its background could be
// read. Pictures whose path starts with the media folder come from the chosen language's folder
// ("MediaEngl" ...); the language page and the slides use the shared "MainMedia" folder.
//
// The pages are members of g_App (installer/app/installer_app.h), built once: by SelectLanguage
// for a new installation, by the screen's start for the other modes.
//
// Threads: everything runs on the UI thread except ProgressPage::SetFraction, which the install
// worker calls too: the progress is atomic and the title change is handed to the UI thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "installer/toolkit/font_charset.h"
#include "installer/toolkit/ui_check_box.h"
#include "installer/toolkit/ui_edit_box.h"
#include "installer/toolkit/ui_font.h"
#include "installer/toolkit/ui_menu.h"
#include "installer/toolkit/ui_progress_bar.h"
#include "installer/toolkit/ui_text_view.h"
#include "installer/toolkit/ui_widget.h"

namespace installer::pages {

using toolkit::UiPage;

class LanguagePage : public UiPage {
 public:
  bool Build() override;
};

class InstallMenuPage : public UiPage {
 public:
  bool Build() override;
  // The children, then the logo.
  bool Draw() override;

 private:
  toolkit::TgaImage logo_;
};

class LicencePage : public UiPage {
 public:
  bool Build() override;
  toolkit::UiTextView* text_view() const { return text_view_; }

 private:
  toolkit::UiFont font_;
  toolkit::UiTextView* text_view_ = nullptr;
};

class OptionsPage : public UiPage {
 public:
  bool Build() override;
  // Fills an empty folder field from installFolder, then draws the children.
  bool Draw() override;
  // Puts installFolder into the folder field.
  void RefreshFolder();
  toolkit::UiEditBox* edit_box() const { return edit_box_; }
  toolkit::UiCheckBox* check_box() const { return check_box_; }

 private:
  toolkit::UiFont font_;
  toolkit::UiCheckBox* check_box_ = nullptr;
  toolkit::UiEditBox* edit_box_ = nullptr;
};

class ProgressPage : public UiPage {
 public:
  static constexpr int kSlideCount = 10;

  bool Build() override;
  // Slides, children, title.
  bool Update() override;
  // Progress 0, the first slide shown, the other slides loaded, title updated.
  void Start();
  // Any thread. Progress becomes `fraction` (not a number counts as 0; the progress stays
  // within 0..1); the title follows on the UI thread.
  void SetFraction(float fraction);

  double progress() const { return progress_.load(); }
  int slide_index() const { return slide_index_; }
  toolkit::UiImage* slide(int number) const { return slides_[number - 1]; }  // 1 to 10
  toolkit::UiImage* current_slide() const { return current_; }
  toolkit::UiImage* previous_slide() const { return previous_; }
  toolkit::UiProgressBar* progress_bar() const { return bar_; }
  // "(n.n%)" of the progress.
  std::string PercentText() const;
  // The window title the progress calls for.
  std::string Title() const;

 private:
  void UpdateSlides();
  void UpdateTitle();

  toolkit::UiImage* slides_[kSlideCount] = {};
  toolkit::UiImage* current_ = nullptr;
  toolkit::UiImage* previous_ = nullptr;
  toolkit::UiProgressBar* bar_ = nullptr;
  std::atomic<double> progress_{0.0};
  int slide_index_ = 0;
  std::uint32_t slide_change_time_ = 0;  // GetTickCount of the last slide change
  bool fading_ = false;
};

class QualityPage : public UiPage {
 public:
  bool Build() override;
  // The pack Continue unpacks: "settingsLow.pak", "settingsHigh.pak" or none.
  std::optional<std::string> ChosenPack() const;
  toolkit::UiCheckBox* low_box() const { return low_; }
  toolkit::UiCheckBox* high_box() const { return high_; }

 private:
  toolkit::UiCheckBox* low_ = nullptr;
  toolkit::UiCheckBox* high_ = nullptr;
};

class PlayMenuPage : public UiPage {
 public:
  bool Build() override;
};

// ---- Actions ---------------------------------------------------------------------------------

// Language 1 to 5: sets and stores the media folder, loads its strings.txt (asking for the disc
// until it loads), sets the font character set, builds the other pages, sets the title and the
// default installation folder.
void SelectLanguage(int language);
// The Windows character set of an LNG_CHARSET name (installer/toolkit/font_charset.h).
using toolkit::CharsetOfName;
// The media folder of language 1 to 5; nothing for any other number.
std::optional<std::string_view> MediaFolderOfLanguage(int language);
// True for the five language folder names ("MediaEngl" ... "MediaSpan"), exactly.
bool IsMediaFolderName(std::string_view name);

void ShowLicencePage();
void ShowOptionsPage();
void ShowInstallMenuPage();
void OpenRegistration();
void OpenManual();
void OpenReadme();
void StartUninstall();
void QuitInstaller();
void BrowseInstallFolder();
// The quality page's Continue.
void ContinueWithQuality();

// The installation folder a picked folder gives: `picked` (Windows form), a "\" unless it ends
// in one, and `game_dir`; nothing when `picked` has no drive letter ("X:" and more).
std::optional<std::string> FolderFromPick(std::string_view picked, std::string_view game_dir);
// The number of an INT_ key as atoi reads it, or `fallback` when the text is empty.
int IntOfKey(const char* key, int fallback);

}  // namespace installer::pages
