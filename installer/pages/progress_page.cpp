// The progress page: the slide show that follows the unpacking, the progress bar and the
// percentage in the window title.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "installer/app/installer_app.h"
#include "installer/pages/menu.h"
#include "installer/pages/pages.h"
#include "installer/toolkit/ui_host.h"
#include "platform/clock.h"

namespace installer::pages {
namespace {

// Shows install progress as a row of crossfading slides, a bar and a percentage in the window
// title, all derived from one stored value between 0 and 1. Build creates the widgets and has to
// run before Start or Update, which use the pointers it keeps. SetFraction only stores the value
// and queues a title change; each Update then reads it to choose the slide, set the alphas and
// move the bar.
constexpr const char* kSlideNames[ProgressPage::kSlideCount] = {
    "installfr_01.tga", "installfr_02.tga", "installfr_03.tga", "installfr_04.tga",
    "installfr_05.tga", "installfr_06.tga", "installfr_07.tga", "installfr_08.tga",
    "installfr_09.tga", "installfr_10.tga"};

std::string SlidePath(int index) {
  return std::string("MainMedia\\") + kSlideNames[index];
}

// A slide fades in over 6000 ms.
constexpr double kFadePerMillisecond = 0.00016666666;

}  // namespace

bool ProgressPage::Build() {
  const bool background = AddImage(toolkit::MediaPath("back_progress.tga"));
  for (int i = 0; i < kSlideCount; ++i) {
    auto slide = std::make_unique<toolkit::UiImage>();
    slide->alpha = 0.0f;
    // Only the first picture is loaded here; Start loads the others.
    if (i == 0) slide->picture().Load(SlidePath(0));
    slides_[i] = AddWidget(*this, std::move(slide), {4, 110, 542, 161});
  }
  current_ = previous_ = slides_[0];
  slide_index_ = 0;

  // After the slides, so that it is drawn over them.
  auto bar = std::make_unique<toolkit::UiProgressBar>();
  bar->x = 55;
  bar->y = 307;
  bar->width = 441;
  bar->height = 20;
  bar->Build();
  bar->text_x = IntOfKey("INT_PROGRESS_PERCENT_X", 308);
  bar->text_y = 282;
  bar_ = AddWidget(*this, std::move(bar), {55, 307, 441, 20});

  AddMenu(*this,
          {{{211, 336, 128, 20},
            toolkit::MediaPath("text_progress_cancel.tga"),
            [] { g_App.ConfirmCancel(); }}},
          {211, 336, 128, 21});
  // Reports only whether the background was added.
  return background;
}

void ProgressPage::Start() {
  slide_index_ = 0;
  previous_ = current_ = slides_[0];
  slides_[0]->alpha = 1.0f;
  progress_ = 0.0;
  SetFraction(0.0f);
  for (int i = 1; i < kSlideCount; ++i) {
    slides_[i]->picture().Load(SlidePath(i));
    slides_[i]->alpha = 0.0f;
  }
  UpdateTitle();
}

void ProgressPage::SetFraction(float fraction) {
  // A fraction from an empty total is not a number; the slide index must stay within the ten.
  const double clean = std::isnan(fraction) ? 0.0 : std::clamp<double>(fraction, 0.0, 1.0);
  progress_ = clean;
  // The caller just stores the number; the title change is handed to the UI thread.
  g_App.RunOnUiThread([this] { UpdateTitle(); });
}

bool ProgressPage::Update() {
  UpdateSlides();
  const bool any = UiPage::Update();
  UpdateTitle();
  return any;
}

void ProgressPage::UpdateSlides() {
  const double progress = progress_.load();
  const float t = static_cast<float>(progress) * 10.0f;
  // With slide 2 showing, progress 0.37 gives t = 3.7 and d = 1.7, so slide 3 is due. Falling
  // progress makes d smaller and never turns a slide back.
  const float d = t - static_cast<float>(slide_index_);
  if (d >= 1.0f) {
    // Progress 1.0 gives 10, one past the last slide, so the else branch below keeps the last one.
    slide_index_ = std::min(static_cast<int>(t), kSlideCount);
    slide_change_time_ = platform::clock::GetTickCount();
    if (slide_index_ < kSlideCount) {
      previous_ = current_;
      current_ = slides_[slide_index_];
      fading_ = true;
    } else {
      previous_ = current_ = slides_[kSlideCount - 1];
      fading_ = false;
    }
    // A jump from 0.5 to 0.995 shows the last slide at once, without a fade.
    if (progress > 0.99) fading_ = false;
  }
  bar_->SetProgress(static_cast<float>(progress));
  if (fading_) {
    // After 3000 ms e is about 0.5, and both slides are half visible.
    const double e = static_cast<double>(platform::clock::GetTickCount() - slide_change_time_) *
                     kFadePerMillisecond;
    if (e <= 1.0) {
      previous_->alpha = static_cast<float>(1.0 - e);
      current_->alpha = static_cast<float>(e);
    } else {
      fading_ = false;
    }
  }
  if (!fading_) {
    // Both pointers may name the same slide, so zero comes first; the other order would hide it.
    previous_->alpha = 0.0f;
    current_->alpha = 1.0f;
  }
}

// Progress 0 reads "(1.1%)". At 1.0 the sum lands slightly above 100, since both float constants
// round up, and the cap trims it.
std::string ProgressPage::PercentText() const {
  // In double from the single-precision constants, as always: 0.5 reads "(50.6%)".
  const double percent =
      std::min(progress_.load() * static_cast<double>(98.9f) + static_cast<double>(1.1f), 100.0);
  char text[32];
  std::snprintf(text, sizeof text, "(%3.1f%%)", percent);
  return text;
}

std::string ProgressPage::Title() const {
  // The percentage is dropped once progress reaches 1 or a cancel is requested.
  if (progress_.load() < 1.0 && !g_App.cancelRequested) {
    return std::string(kWindowTitle) + " - " + PercentText();
  }
  return kWindowTitle;
}

void ProgressPage::UpdateTitle() {
  g_App.SetWindowTitle(Title());
}

}  // namespace installer::pages
