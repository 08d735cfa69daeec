#include "sxpbrowser/elements/element_pix.h"

#include <cstdint>
#include <cstring>

#include "host/engine.h"
#include "sxpbrowser/elements/element_support.h"
#include "sxpbrowser/pages/frame_schedule.h"
#include "sxpbrowser/pages/page_box.h"
#include "sxpbrowser/pages/placement.h"
#include "sxpbrowser/pages/zep_page.h"

namespace sxpbrowser {
namespace {

// The data block of the picture's frame handler, owned by the page.
struct PictureAnimation {
  std::int32_t secondStart;
  std::int32_t secondEnd;
  std::int32_t firstStart;
  std::int32_t firstEnd;
  std::int32_t unused;
  std::uint32_t counter;  // frames since the picture was made; wraps harmlessly
  GP_Button* button;
  std::uint32_t countedPass;  // the page's handler pass that `counter` has counted up to
};

// The frame of a range after `counter` steps: the start, stepped toward the end and wrapping
// back before it.
int StepFrame(int start, int end, std::uint32_t counter) {
  const std::int64_t span = std::int64_t{end} - start;
  if (span > 0) return static_cast<int>(start + counter % span);
  return static_cast<int>(start - counter % -span);
}

// The animation steps once a pass; a picture off the screen is not stepped until it shows, and
// then catches up with every pass it missed, so it shows what it would have shown.
void Animate(Browser* browser, void* data, int) {
  auto* animation = static_cast<PictureAnimation*>(data);
  const std::uint32_t pass = HandlerPass(browser->CurrentPage());
  animation->counter += pass - animation->countedPass;
  animation->countedPass = pass;
  if (animation->firstStart != animation->firstEnd) {
    animation->button->frame =
        StepFrame(animation->firstStart, animation->firstEnd, animation->counter);
  }
  if (animation->secondStart != animation->secondEnd) {
    animation->button->active_frame =
        StepFrame(animation->secondStart, animation->secondEnd, animation->counter);
  }
}

}  // namespace

bool CreatePicture(Browser* browser, PageBox* box, int* x0, int* y0, int* x1, int* y1, int, char**,
                   int stringCount, char** strings, const char* align) {
  if (box == nullptr) return false;
  const int picture = browser->LoadPicture(strings[0]);
  if (picture == -1) return false;
  auto* animation = static_cast<PictureAnimation*>(
      browser->AddFrameHandler(Animate, nullptr, sizeof(PictureAnimation)));
  if (animation == nullptr) return false;
  std::memset(animation, 0, sizeof *animation);
  std::int32_t* frames[] = {&animation->secondStart, &animation->secondEnd, &animation->firstStart,
                            &animation->firstEnd};
  for (int i = 0; i < 4 && i + 1 < stringCount; ++i) *frames[i] = ReadDecimal(strings[i + 1]);

  if (std::strcmp(align, "1") == 0) {
    const int width = GPS.GetGPWidth(picture, animation->firstStart);
    *x0 = Wrap32(*x0 + (std::int64_t{*x1} - *x0 - width) / 2);
  }
  animation->button = box->dialogs->addGP_Button(nullptr, *x0, *y0, picture, animation->firstStart,
                                                 animation->secondStart);
  *y1 = Wrap32(std::int64_t{*y0} + GPS.GetGPHeight(picture, animation->firstStart));
  animation->countedPass = HandlerPass(browser->CurrentPage());
  TieFrameHandler(browser->CurrentPage(), animation, animation->button);
  return true;
}

}  // namespace sxpbrowser
