// ZepPage: one page of a browser: the request that opened it, the ZEP source the answers
// deliver, its state on the way from a source to a parsed page, its eight timers, page
// variables, per-frame handlers, the boxes the parser builds and the style defaults that the
// page's directives change and its elements read.
//
// One block from the host heap per page, all zero when made. Host thread only.
#pragma once

#include <cstdint>

#include "sxpbrowser/browser.h"

class RLCFont;

namespace sxpbrowser {

class FrameSchedule;  // which frame handlers a pass runs (frame_schedule.h)
class PageView;       // which boxes a frame looks at (page_view.h)

struct PageBox;   // a box of the page: a host dialog set with its placement data
struct Variable;  // a page variable

// Page states (flags of ZepPage::state).
enum : std::uint8_t {
  kPageLoaded = 1,              // the source is complete: fragments are resolved
  kPageParsed = 2,              // the parser has built the page's boxes and elements
  kPageFragmentsRequested = 8,  // one fragment request has been sent for this source
};

struct FrameHandler {
  FrameFunction process;  // called every frame; may be null
  FrameFunction release;  // called when the page goes; may be null
  void* data;             // host heap block of `size` bytes
  int size;
};

struct PanelStyle {
  char picture[128];
  int numbers[10];
};

struct NamedFont {
  char name[32];
  RLCFont* font;  // the host font object built by #nfont
};

template <int N>
struct PictureStyle {
  char picture[128];  // sprite package name, resolved with Browser::LoadPicture
  short numbers[N];   // in the order of the directive's arguments, counted from 1
};

struct ZepPage {
  char gid[16];
  Browser* browser;
  char* requestText;    // heap copy of the text of the request that opened the page
  int fragmentRequest;  // router id of the outstanding fragment request; 0 when none
  std::uint8_t state;   // kPageLoaded | kPageParsed | kPageFragmentsRequested
  char* source;         // the page source, NUL-terminated (heap)
  int sourceCapacity;

  NamedFont* namedFonts;
  int namedFontCount;

  int timerDue[8];  // tick at which each timer fires; 0: idle
  char timerAction[8][160];

  char backFile[64];    // cache file holding the page's previous source
  char* resizeCommand;  // run instead of parsing again at the next re-layout; may be null

  Variable* variables;  // in creation order, with their name index behind them (name_index.h)
  int variableCount;
  int variableCapacity;
  int answerVariableCount;    // of them, made by LW_gvar: the answers' limits count only these
  int answerPersistentCount;  // ... and of those, the persistent ones

  FrameHandler* frameHandlers;
  int frameHandlerCount;
  int frameHandlerCapacity;
  FrameSchedule* schedule;  // made with the first handler; kept over a re-layout

  PageBox** boxes;  // in creation order, with their name index behind them (name_index.h)
  int boxCount;
  int boxCapacity;
  PageView* shownBoxes;  // made at the first frame that shows the page; dropped with the boxes

  PanelStyle panelStyles[16];
  PictureStyle<12> boxStyle;
  PictureStyle<15> sboxStyle;
  PictureStyle<2> scrollStyle;
  PictureStyle<5> comboStyle;
  short tableStyle[14];
  PictureStyle<6> buttonStyle;
  PictureStyle<6> sbuttonStyle;
  std::uint8_t buttonMode;
  PictureStyle<4> gpButtonStyle;

  // Per-frame poll: timers, frame handlers, loading and parsing.
  void Process();
  void ResolveFragments();
  // Parses the source into boxes and elements; -1 on success, else the failing offset.
  int Parse();

  // Lifecycle.
  void ApplyStyleDefaults();
  void Clear();
  void Rebuild();
  void* AddFrameHandler(FrameFunction process, FrameFunction release, int size);
  // Drops what a layout made: the boxes with their widgets and placed tables, then the frame
  // handlers (each released) and the named fonts. Variables, source and state stay.
  void DropLayout();

  // Page variables and their cookie files.
  char* GetOrAddVariable(const char* name, int capacity);
  char* FindVariable(const char* name);
  void SaveCookies();
  void LoadCookies();
  // Writes the persistent variable `name` to its cookie file and reads it back; nothing for a
  // name the page does not hold or one that is not persistent.
  void SyncCookie(const char* name);
};

// Replaces every occurrence of `find` in the heap text `*text`, growing the block and
// `*capacity` as needed (at most 10000 replacements).
void ReplaceAll(char** text, const char* find, const char* replacement, int* capacity);

}  // namespace sxpbrowser
