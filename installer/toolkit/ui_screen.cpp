/*
 * Defines the globals that widgets share; a redraw lets later pages paint over earlier ones and
 * needs g_Screen set first.
 */
#include "installer/toolkit/ui_screen.h"

#include "installer/toolkit/ui_widget.h"

namespace installer::toolkit {

UiScreen* g_Screen = nullptr;
std::vector<UiPage*> g_Pages;
UiPage* g_CurrentPage = nullptr;
UiRect g_PageArea;
int g_MouseX = 0;
int g_MouseY = 0;

void RedrawPages() {
  for (UiPage* page : g_Pages) {
    if (page->active) page->Draw();
  }
  g_Screen->Present();
}

}  // namespace installer::toolkit
