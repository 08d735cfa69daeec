#include "sxpbrowser/elements/element_ping.h"

#include <cstdio>

#include "host/engine.h"
#include "messaging/debug_log.h"
#include "sxpbrowser/commands/secrets.h"
#include "sxpbrowser/elements/element_support.h"
#include "sxpbrowser/fonts/find_font.h"
#include "sxpbrowser/pages/frame_schedule.h"
#include "sxpbrowser/pages/page_box.h"
#include "sxpbrowser/pages/zep_page.h"
#include "sxpbrowser/ping/pinger.h"

namespace sxpbrowser {
namespace {

struct PingData {
  TextButton* button;
  unsigned address;
};

// The button's text, overwritten in place with the time: room for any 32-bit number.
constexpr char kBlank[] = "                               ";
static_assert(sizeof kBlank == 32);

}  // namespace

bool CreatePing(Browser* browser, PageBox* box, int* x0, int* y0, int*, int*, int, char**,
                int stringCount, char** strings, const char*) {
  ZepPage* page = browser->CurrentPage();
  if (box == nullptr || page == nullptr || stringCount < 1) return true;
  // The address a page names goes out on the network: it must not spell a secret.
  if (HoldsKnownSecret(strings[0])) {
    messaging::WriteLog("ping refused, the address carries a secret\n");
    return true;
  }
  auto* data =
      static_cast<PingData*>(page->AddFrameHandler(PingProcess, nullptr, sizeof(PingData)));
  data->address = ReadUnsignedDecimal(strings[0]);
  RLCFont* font = FindFont(browser, browser->font1);
  data->button = box->dialogs->addTextButton(nullptr, *x0, *y0, kBlank, font, font, font, 0);
  // The time shows only on the screen, so only a button the screen shows asks for it.
  TieFrameHandler(page, data, data->button);
  return true;
}

void PingProcess(Browser*, void* block, int) {
  auto* data = static_cast<PingData*>(block);
  int time = PingHost(data->address);
  if (time > 0) std::snprintf(data->button->message, sizeof kBlank, "%d", time);
}

}  // namespace sxpbrowser
