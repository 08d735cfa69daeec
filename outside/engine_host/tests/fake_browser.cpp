// A browser library for the engine program's tests: it writes every call the engine makes into
// "browser.log" in the current folder, and shows one text button whose click is logged too.
#include <cstdio>

#include "host/engine.h"
#include "platform/dynlib.h"

namespace {

int frame = 0;
DialogsSystem* page = nullptr;

void Log(const char* format, int a = 0, int b = 0, int c = 0, int d = 0, const char* text = "") {
  if (std::FILE* log = std::fopen("browser.log", "a")) {
    std::fprintf(log, format, a, b, c, d, text);
    std::fputc('\n', log);
    std::fclose(log);
  }
}

bool OnGo(SimpleDialog*) {
  Log("click in frame %d", frame);
  UnPress();
  return false;
}

}  // namespace

CASTELLAN_EXPORT void InitSXP() {
  Log("InitSXP");
}

CASTELLAN_EXPORT void RunSXP(int browser, char* request, int x0, int y0, int x1, int y1) {
  if (std::FILE* log = std::fopen("browser.log", "a")) {
    std::fprintf(log, "RunSXP %d %s %d %d %d %d\n", browser, request, x0, y0, x1, y1);
    std::fclose(log);
  }
}

CASTELLAN_EXPORT void ProcessSXP(int browser, DialogsSystem* host_dialogs) {
  if (!page) {
    page = new DialogsSystem;
    page->addTextButton(nullptr, 100, 100, "Go", &YellowFont, &WhiteFont, &RedFont, 0)->on_click =
        OnGo;
  }
  if (frame == 0) Log("ProcessSXP %d with host dialogs %d", browser, host_dialogs != nullptr);
  page->ProcessDialogs();
  ++frame;
}

__attribute__((destructor)) static void Unload() {
  delete page;
  Log("unloaded after %d frames", frame);
}
