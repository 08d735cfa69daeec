// The three menu pages: language, install menu and play menu.
#include "installer/app/installer_app.h"
#include "installer/pages/menu.h"
#include "installer/pages/pages.h"
#include "installer/toolkit/ui_host.h"
#include "installer/toolkit/ui_screen.h"

namespace installer::pages {

using toolkit::MediaPath;

// No language is chosen yet at this point, so the pictures are named by their shared folder and
// not through MediaPath.
bool LanguagePage::Build() {
  const bool background = AddImage("MainMedia\\back_language.tga");
  // Calling choose only makes a handler; the inner lambda runs on the click and holds its own copy
  // of the number.
  auto choose = [](int language) {
    return [language] {
      // This has to come first: it builds the install menu page and sets its active flag to false,
      // which would undo a page shown before.
      SelectLanguage(language);
      ShowInstallMenuPage();
    };
  };
  // The number, not the row, decides the language: 3 takes the third media folder, "MediaGerm".
  AddMenu(*this,
          {{{0, 308, 126, 21}, "MainMedia\\text_language_english.tga", choose(1)},
           {{0, 328, 126, 21}, "MainMedia\\text_language_french.tga", choose(2)},
           {{0, 348, 126, 21}, "MainMedia\\text_language_german.tga", choose(3)},
           {{0, 368, 126, 21}, "MainMedia\\text_language_italian.tga", choose(4)},
           {{0, 388, 126, 21}, "MainMedia\\text_language_spanish.tga", choose(5)},
           {{404, 388, 146, 21}, "MainMedia\\text_language_exit.tga", QuitInstaller}},
          {0, 307, 550, 100});
  return background;
}

bool InstallMenuPage::Build() {
  const bool background = AddImage(MediaPath("back_install.tga"));
  // Held outside the page's children because Draw paints it itself; a failed load doesn't change
  // the returned value.
  logo_.Load(MediaPath("logoR.tga"));
  AddMenu(*this,
          {{{0, 308, 215, 21}, MediaPath("text_install_install.tga"), ShowLicencePage},
           {{0, 328, 215, 21}, MediaPath("text_install_registration.tga"), OpenRegistration},
           {{0, 348, 215, 21}, MediaPath("text_install_readme.tga"), OpenReadme},
           {{0, 368, 215, 21}, MediaPath("text_install_manual.tga"), OpenManual},
           {{0, 388, 215, 21}, MediaPath("text_install_exit.tga"), QuitInstaller}},
          {0, 308, 215, 101});
  return background;
}

bool InstallMenuPage::Draw() {
  UiPage::Draw();
  toolkit::g_Screen->DrawImage(logo_, 0, 0, 1.0f);
  return true;
}

bool PlayMenuPage::Build() {
  const bool background = AddImage(MediaPath("back_play.tga"));
  // StartUninstall quits the installer only once it has found uninstall.exe in the recorded
  // folder; otherwise it returns silently and this menu stays.
  AddMenu(*this,
          {{{0, 308, 215, 21}, MediaPath("text_play_play.tga"), [] { g_App.PlayGame(); }},
           {{0, 328, 215, 21}, MediaPath("text_play_registration.tga"), OpenRegistration},
           {{0, 348, 215, 21}, MediaPath("text_play_manual.tga"), OpenManual},
           {{0, 368, 215, 21}, MediaPath("text_play_uninstall.tga"), StartUninstall},
           {{0, 388, 215, 21}, MediaPath("text_play_exit.tga"), QuitInstaller}},
          {0, 308, 215, 100});
  return background;
}

}  // namespace installer::pages
