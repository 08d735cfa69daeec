/*
 * Works on one shared map view, g_MapView: CreateMap fills it and hangs DrawMap and ClickMap on a
 * custom box, and the link elements write into its objects. Links go by object index in the map
 * now held, so a link line has to come after the map is loaded; an index outside its objects is
 * ignored.
 */
#include "sxpbrowser/elements/element_map.h"

#include <cstring>
#include <string>

#include "host/engine.h"
#include "platform/wrapping.h"
#include "sxpbrowser/commands/command_format.h"
#include "sxpbrowser/commands/run_command_click.h"
#include "sxpbrowser/elements/element_support.h"
#include "sxpbrowser/map/map_view.h"
#include "sxpbrowser/pages/page_box.h"

namespace sxpbrowser {
namespace {

constexpr std::size_t kMaxLink = 255;

// The rectangle is handed over at each draw, so the shared view follows whichever box is drawing
// it.
void DrawMap(int x, int y, int width, int height) {
  g_MapView.viewport = {x, y, width, height};
  g_MapView.Draw();
}

// A click records a command (the frame loop runs it after the page), like every page click.
bool ClickMap(SimpleDialog* widget) {
  auto* browser = static_cast<Browser*>(widget->user_param);
  MapView& map = g_MapView;
  // The first hit in table order wins. Hidden objects and those without a link let the click
  // through to later objects, and in the end to the map itself.
  for (int i = 0; i < map.objectCount; ++i) {
    const MapObject& object = map.objects[i];
    if (!object.shown || object.link[0] == '\0') continue;
    if (!GPS.CheckGP_Inside(object.shownSprite, object.frame, mouseX - object.shownX,
                            mouseY - object.shownY)) {
      continue;
    }
    StoreUserClick(browser, object.link);
    return false;
  }
  if (map.levelCount == 0 || widget->text == nullptr) return false;
  const ZoomLevel& cur = map.levels[map.level];
  // Scales from the current zoom level to the nations map, with the product in 64 bits against
  // overflow. A mouse 100 pixels into the widget with scroll.x 300, a nationsWidth of 500 and a
  // level width of 2000 gives 400 * 500 / 2000 = 100.
  const int mx = static_cast<int>(static_cast<long long>(mouseX - widget->x + map.scroll.x) *
                                  map.nationsWidth / cur.width);
  const int my = static_cast<int>(static_cast<long long>(mouseY - widget->y + map.scroll.y) *
                                  map.nationsHeight / cur.height);
  const std::string command = FormatCommand(widget->text, {map.name, mx, my}, kMaxLink);
  StoreUserClick(browser, command.c_str());
  UnPress();
  return true;
}

// strncpy writes no NUL when the text fills all 255 characters, so the last one is set separately.
void SetLink(int index, const char* text) {
  if (index < 0 || index >= g_MapView.objectCount) return;
  char* link = g_MapView.objects[index].link;
  std::strncpy(link, text, kMaxLink);
  link[kMaxLink] = '\0';
}

}  // namespace

bool CreateMap(Browser* browser, PageBox* box, int* x0, int* y0, int* x1, int* y1, int commandCount,
               char** commands, int, char**, const char*) {
  if (commandCount < 2) return false;
  MapView& map = g_MapView;
  if (std::strcmp(map.name, commands[0]) != 0) {
    map.SetName(commands[0]);
    map.Load(browser);
    if (map.levelCount == 0) return false;
    const ZoomLevel& base = map.levels[map.levelCount - 1];
    map.SetCentre(base.width / 2, base.height / 2);
  }
  if (map.levelCount == 0) return false;
  // The far corner belongs to the box, hence the added 1: x from 10 to 109 is 100 pixels wide.
  CustomBox* view =
      box->dialogs->addCustomBox(*x0, *y0, platform::WrapAdd(platform::WrapSub(*x1, *x0), 1),
                                 platform::WrapAdd(platform::WrapSub(*y1, *y0), 1), DrawMap);
  BindCommand(view, browser, commands[1]);
  // Set after BindCommand, so that ClickMap is the handler that stays.
  view->on_click = ClickMap;
  return true;
}

bool CreateMapLink(Browser*, PageBox*, int*, int*, int*, int*, int, char**, int stringCount,
                   char** strings, const char*) {
  if (stringCount < 2) return false;
  SetLink(ReadDecimal(strings[0]), strings[1]);
  return true;
}

bool CreateMapLinks(Browser*, PageBox*, int*, int*, int*, int*, int, char**, int stringCount,
                    char** strings, const char*) {
  if (stringCount < 2) return false;
  int index = ReadDecimal(strings[0]);
  // The third string goes to the starting index: with index 7 and two values behind the format,
  // objects 7 and 8 get links.
  for (int i = 2; i < stringCount; ++i, index = platform::WrapAdd(index, 1)) {
    SetLink(index, FormatCommand(strings[1], {strings[i]}, kMaxLink).c_str());
  }
  return true;
}

}  // namespace sxpbrowser
