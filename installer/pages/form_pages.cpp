// The licence, options and quality pages.
#include "installer/app/installer_app.h"
#include "installer/pages/menu.h"
#include "installer/pages/pages.h"
#include "installer/toolkit/ui_host.h"

namespace installer::pages {

using toolkit::MediaPath;
using toolkit::UiCheckBox;
using toolkit::UiColor;
using toolkit::UiEditBox;

// A background that can't be read doesn't stop the build: the widgets are made anyway and only the
// returned value tells.
bool LicencePage::Build() {
  font_.Create("Verdana", 7, UiColor::FromBytes(211, 203, 192, 255), false);
  const bool background = AddImage(MediaPath("back_license.tga"));
  auto view = std::make_unique<toolkit::UiTextView>();
  // The text is wrapped to the view's width as it is read.
  view->x = 20;
  view->y = 115;
  view->width = 505;
  view->height = 201;
  view->SetFont(&font_);
  view->LoadText(MediaPath("license.txt"));
  // This rectangle repeats the one set by hand above. Change both together: AddWidget sets the
  // size after LoadText has wrapped the text, so a new width given only here leaves the lines
  // broken for the old one.
  text_view_ = AddWidget(*this, std::move(view), {20, 115, 505, 201});
  text_view_->Build();
  AddMenu(*this,
          {{{146, 336, 125, 20}, MediaPath("text_license_accept.tga"), ShowOptionsPage},
           {{281, 336, 125, 20}, MediaPath("text_license_cancel.tga"), ShowInstallMenuPage}},
          {23, 326, 504, 32});
  return background;
}

bool OptionsPage::Build() {
  const bool background = AddImage(MediaPath("back_options.tga"));
  font_.Create("MS Sans Serif", 7, UiColor::FromBytes(230, 215, 189, 255), false);

  auto box = std::make_unique<UiCheckBox>();
  // The handler is attached only afterwards, so this starting value is not passed to
  // SetDesktopShortcut here.
  box->checked = true;
  // The column comes from the string table, so it can differ by language; an empty text gives 0.
  // SelectLanguage therefore loads the table before it builds this page.
  check_box_ =
      AddWidget<UiCheckBox>(*this, std::move(box), {IntOfKey("INT_ICON_CB_X", 0), 270, 20, 20},
                            [](UiCheckBox& b) { g_App.SetDesktopShortcut(b.checked); });
  check_box_->Build();

  auto edit = std::make_unique<UiEditBox>();
  edit->SetFont(&font_);
  edit->alignment = UiEditBox::kAlignCentre;
  edit->inactive = false;
  edit->SetText(g_App.installFolder);
  // Every key and mouse reaction copies the field, so installFolder is always what it shows.
  edit_box_ = AddWidget<UiEditBox>(*this, std::move(edit), {75, 311, 405, 20},
                                   [](UiEditBox& e) { g_App.installFolder = e.text(); });
  edit_box_->Build();

  AddMenu(
      *this,
      {{{79, 339, 125, 20}, MediaPath("text_options_install.tga"), [] { g_App.StartInstall(); }},
       {{213, 339, 125, 20}, MediaPath("text_options_browse.tga"), BrowseInstallFolder},
       {{346, 339, 125, 20}, MediaPath("text_options_cancel.tga"), ShowInstallMenuPage}},
      {0, 260, 550, 361});
  return background;
}

// A field the user has cleared stays empty, because its handler has emptied installFolder too.
bool OptionsPage::Draw() {
  // The page is built before the default folder is known: the field fills at its first drawing.
  if (edit_box_->text().empty()) edit_box_->SetText(g_App.installFolder);
  UiPage::Draw();
  return true;
}

// Carries the folder the other way from the edit box's handler. BrowseInstallFolder calls it after
// a cancelled pick as well, which just writes the unchanged folder again.
void OptionsPage::RefreshFolder() {
  edit_box_->SetText(g_App.installFolder);
}

// Each box's handler reaches the other box through this page when it runs, not when it is created.
// As high_ is still null while low_ is being added, no click may be handled before both exist.
bool QualityPage::Build() {
  const bool background = AddImage(MediaPath("back_quality.tga"));
  // Exclusive choices, but a checked box can be unchecked again, leaving none.
  low_ = AddWidget<UiCheckBox>(*this, std::make_unique<UiCheckBox>(),
                               {IntOfKey("INT_QUALITY1_X", 243), 270, 20, 20},
                               [this](UiCheckBox&) { high_->checked = false; });
  low_->Build();
  high_ = AddWidget<UiCheckBox>(*this, std::make_unique<UiCheckBox>(),
                                {IntOfKey("INT_QUALITY2_X", 382), 270, 20, 20},
                                [this](UiCheckBox&) { low_->checked = false; });
  high_->Build();
  AddMenu(*this,
          {{{212, 339, 128, 20}, MediaPath("text_quality_continue.tga"), ContinueWithQuality}},
          {0, 260, 550, 361});
  return background;
}

// Needs Build to have run, since both pointers are null before it. With neither box checked,
// ContinueWithQuality returns without unpacking and the page stays.
std::optional<std::string> QualityPage::ChosenPack() const {
  if (low_->checked) return "settingsLow.pak";
  if (high_->checked) return "settingsHigh.pak";
  return std::nullopt;
}

}  // namespace installer::pages
