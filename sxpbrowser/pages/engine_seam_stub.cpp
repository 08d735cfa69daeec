// Recording stand-in for the engine host's services (see engine_recorder.h).
#include <cstdio>
#include <map>
#include <new>
#include <string>

#include "host/heap.h"
#include "sxpbrowser/pages/engine_recorder.h"
#include "sxpbrowser/pages/engine_seam.h"

// This small type takes the place of the host's class of the same name, and the functions below
// have the same signatures as those in engine_seam.cpp, so a program links one of the two files,
// not both.
class DialogsSystem {
 public:
  int widgets = 0;
};

class VScrollBar {
 public:
  int unused = 0;
};

class RLCFont {
 public:
  int id = 0;
};

namespace sxpbrowser::engine {
namespace {

// A local static is built on first use, so names can be registered even while other files' globals
// are still being set up.
std::map<std::string, int>& Pictures() {
  static std::map<std::string, int> pictures;
  return pictures;
}

int g_skin = 0;

// snprintf cuts a line at 255 characters. The longest format, the border with its 13 numbers,
// needs at most 173 with 32-bit ints, so it fits whole.
template <typename... Args>
void Record(const char* format, Args... args) {
  char line[256];
  std::snprintf(line, sizeof line, format, args...);
  RecordedCalls().emplace_back(line);
}

}  // namespace

std::vector<std::string>& RecordedCalls() {
  static std::vector<std::string> calls;
  return calls;
}

void SetPicture(const std::string& name, int index) {
  Pictures()[name] = index;
}
void SetSkin(int skin) {
  g_skin = skin;
}
void ResetRecorder() {
  RecordedCalls().clear();
  Pictures().clear();
  g_skin = 0;
}

DialogsSystem* NewDialogSet() {
  void* block = _ExMalloc(sizeof(DialogsSystem));
  return new (block) DialogsSystem();
}

void DeleteDialogSet(DialogsSystem* set) {
  if (set == nullptr) return;
  set->~DialogsSystem();
  _ExFree(set);
}

int WidgetCount(DialogsSystem* set) {
  return set->widgets;
}

void AddCustomBorder(DialogsSystem* set, int x0, int y0, int x1, int y1, int picture,
                     const int frames[8]) {
  ++set->widgets;
  Record("border %d,%d,%d,%d pic %d frames %d,%d,%d,%d,%d,%d,%d,%d", x0, y0, x1, y1, picture,
         frames[0], frames[1], frames[2], frames[3], frames[4], frames[5], frames[6], frames[7]);
}

void AddClipper(DialogsSystem* set, int x0, int y0, int x1, int y1) {
  ++set->widgets;
  Record("clipper %d,%d,%d,%d", x0, y0, x1, y1);
}

VScrollBar* AddScrollBar(DialogsSystem* set, int x, int y, int height, int picture, int last,
                         int inset) {
  ++set->widgets;
  Record("scrollbar %d,%d h %d pic %d last %d inset %d", x, y, height, picture, last, inset);
  // One bar serves every call, so two scroll bars compare equal and the caller must not free the
  // result.
  static VScrollBar bar;
  return &bar;
}

int PreLoadPicture(const char* name) {
  auto found = Pictures().find(name);
  return found == Pictures().end() ? -1 : found->second;
}

int Skin() {
  return g_skin;
}
int ScreenWidth() {
  // A fixed size keeps recorded coordinates the same on every machine.
  return 1024;
}
int ScreenHeight() {
  return 768;
}

RLCFont* Font(HostFont font) {
  // One slot per HostFont enumerator, with the enumerator's value as index: White is 2. A new
  // enumerator needs a larger array.
  static RLCFont fonts[18];
  int index = static_cast<int>(font);
  fonts[index].id = index;
  return &fonts[index];
}

}  // namespace sxpbrowser::engine
