// Services of the engine host that sxpbrowser imports.
//
// Index:
//   heap ............... _ExMalloc, _ExRealloc, _ExFree (host/heap.h)
//   assertion .......... SmartAssert (host/smart_assert.h)
//   R-files ............ RReset, RRewrite, RFileSize, RBlockRead, RBlockWrite, RSeek, RClose
//                        (host/r_files.h)
//   widget flags ....... namespace engine
//   fonts .............. RLCFont and its 18 globals, GetRLCStrWidth, GetRLCHeight,
//                        GetRLCWidthUNICODE, ShowString, ShowCharUNICODE
//   sprites ............ GP_System, GPS
//   widgets ............ SimpleDialog and its kinds (TextButton ... Canvas)
//   dialog set ......... ParentFrame (factories), DialogsSystem
//   screen ............. RealLx, RealLy, ScrWidth, ScreenPtr, CurPalette, g_GetWindParam,
//                        g_SetWindParam, ShowRGBBuff, DrawFilledRect3
//   pump and cursor .... ProcessWindowMessages, UnPress, SetCurPtr, mouseX, mouseY
//   compression ........ CompressData, DecompressData
//   single operations .. PlayRecfile, SetExComm, GameInProgress
//
// Ownership: a factory returns the widget it made; its dialog set owns it until CloseDialogs or
// the set's destruction. A widget owns the host-heap blocks in its `text` and `hint` fields and
// frees them with _ExFree when it goes. Fonts and sprite packages are the host's and live as long
// as the process. Everything runs on the host's one thread.
//
// Text is 8-bit; bytes that form UTF-8 sequences are taken as one character, any other byte is
// a character of ISO 8859-1.
#pragma once

#include <cstdint>

#include "classengine/dynarray.h"
#include "host/heap.h"
#include "host/r_files.h"
#include "host/smart_assert.h"

// Every host service is exported from the host's shared library.
#define ENGINE_HOST_API __attribute__((visibility("default")))

namespace engine {

// The widget flag byte (SimpleDialog::flags).
inline constexpr std::uint8_t kVisible = 0x80;  // drawn, and hit by the mouse
inline constexpr std::uint8_t kEnabled = 0x01;  // reacts to clicks and keys
inline constexpr std::uint8_t kFocused = 0x02;  // holds the keyboard (input boxes)
// The second flag byte (SimpleDialog::flags2).
inline constexpr std::uint8_t kShowHint = 0x01;  // `hint` is shown while the mouse is over it

// The screen the host opens.
inline constexpr int kScreenWidth = 1024;
inline constexpr int kScreenHeight = 768;

// Sprite package pixels are RGB565; this one is transparent.
inline constexpr std::uint16_t kTransparent = 0xF81F;

}  // namespace engine

class DialogsSystem;
class ParentFrame;
class SimpleDialog;
class VScrollBar;

// ---------------------------------------------------------------------------------------------
// Fonts
// ---------------------------------------------------------------------------------------------

// A host font. Its metrics are fixed: every character of a font has the same advance (the host
// draws with DejaVu Sans Mono), and every character has the font's one cell height. A cleared
// object (all zero, as a page's named font starts) draws at 12 pixels in black.
class ENGINE_HOST_API RLCFont {
 public:
  // The glyph package a page names for its font; kept, the glyphs still come from the host.
  void SetGPIndex(int package) { gp_index = package; }
  void SetColor(std::uint32_t colour) { color = colour; }  // 0xAARRGGBB, alpha ignored
  void SetStdShadow() { shadow = 1; }                      // a black copy one pixel down right
  // A shadow in the colour of frame 0 of `package` at (dx, dy); package -1 removes the shadow.
  void SetShadowGP(int package, int dx, int dy);

  int gp_index;
  std::uint32_t color;
  int size;    // pixel size; 0 means 12
  int shadow;  // 0 none, 1 standard, 2 from shadow_gp
  int shadow_gp;
  int shadow_dx;
  int shadow_dy;
};

ENGINE_HOST_API extern RLCFont fn10;
ENGINE_HOST_API extern RLCFont fn8;
ENGINE_HOST_API extern RLCFont WhiteFont;
ENGINE_HOST_API extern RLCFont YellowFont;
ENGINE_HOST_API extern RLCFont RedFont;
ENGINE_HOST_API extern RLCFont BlackFont;
ENGINE_HOST_API extern RLCFont SmallWhiteFont;
ENGINE_HOST_API extern RLCFont SmallYellowFont;
ENGINE_HOST_API extern RLCFont SmallRedFont;
ENGINE_HOST_API extern RLCFont SmallBlackFont;
ENGINE_HOST_API extern RLCFont BigWhiteFont;
ENGINE_HOST_API extern RLCFont BigYellowFont;
ENGINE_HOST_API extern RLCFont BigRedFont;
ENGINE_HOST_API extern RLCFont BigBlackFont;
ENGINE_HOST_API extern RLCFont SpecialWhiteFont;
ENGINE_HOST_API extern RLCFont SpecialYellowFont;
ENGINE_HOST_API extern RLCFont SpecialRedFont;
ENGINE_HOST_API extern RLCFont SpecialBlackFont;

// Width in pixels of `text` (to its NUL).
ENGINE_HOST_API int GetRLCStrWidth(const char* text, RLCFont* font);
// Height of `character` in the font: the font's cell height, the same for every character.
ENGINE_HOST_API int GetRLCHeight(RLCFont* font, int character);
// Width of the one character at `text`; `*length` receives its byte count (0 at the NUL).
ENGINE_HOST_API int GetRLCWidthUNICODE(RLCFont* font, const char* text, int* length);
// Draws `text` with its top-left corner at (x, y), inside the clip window.
ENGINE_HOST_API void ShowString(int x, int y, const char* text, RLCFont* font);
// Draws the one character at `text`.
ENGINE_HOST_API void ShowCharUNICODE(int x, int y, const char* text, RLCFont* font);

// ---------------------------------------------------------------------------------------------
// Sprites
// ---------------------------------------------------------------------------------------------

// Sprite packages: files "<name>.gp" relative to the current folder (found whatever the case),
// each a list of frames. The format is this host's own:
//   "GPK1"; u16 frame count (1..4096); per frame u16 width, u16 height (0..4096 each);
//   then per frame width × height RGB565 pixels, rows top down, engine::kTransparent = none.
// All numbers little-endian; a file that is short, long or out of bounds does not load.
class ENGINE_HOST_API GP_System {
 public:
  // The package's index, the same for the same name (without regard to case); -1 when the file
  // is missing or broken. A name that failed is looked for again at the next call.
  int PreLoadGPImage(const char* name);
  // Packages load whole in PreLoadGPImage; true for a valid index.
  bool LoadGP(int package);
  int GPNFrames(int package);              // 0 for an invalid index
  int GetGPWidth(int package, int frame);  // 0 for an invalid package or frame
  int GetGPHeight(int package, int frame);
  // Draws the frame with its top-left corner at (x, y), inside the clip window; `nation` is
  // accepted and ignored.
  void ShowGP(int x, int y, int package, int frame, std::uint8_t nation);
  // True when (x, y), relative to the frame's corner, is a visible pixel of the frame.
  bool CheckGP_Inside(int package, int frame, int x, int y);
};

ENGINE_HOST_API extern GP_System GPS;

// ---------------------------------------------------------------------------------------------
// Widgets
// ---------------------------------------------------------------------------------------------

// Called when a visible, enabled widget is clicked, after the widget's own reaction.
using ClickCallback = bool (*)(SimpleDialog* widget);
// Draws an owner-drawn box at its corner, with its size.
using CustomDrawFn = void (*)(int x, int y, int width, int height);
// Draws one line of a list box; state 0 normal, 1 under the mouse, 2 selected.
using LineDrawFn = void (*)(int x, int y, int width, int height, int line, int state,
                            void* user_param);

class ENGINE_HOST_API SimpleDialog {
 public:
  SimpleDialog();
  virtual ~SimpleDialog();  // frees `text` and `hint`
  SimpleDialog(const SimpleDialog&) = delete;
  SimpleDialog& operator=(const SimpleDialog&) = delete;

  // --- fields the browser sets directly
  std::uint8_t flags = engine::kVisible | engine::kEnabled;
  std::uint8_t flags2 = 0;           // engine::kShowHint
  int x = 0, y = 0, x1 = 0, y1 = 0;  // corners, inclusive
  void* user_param = nullptr;        // the owner's own pointer
  char* text = nullptr;              // host heap; the owner's text (a command), never shown
  char* hint = nullptr;              // host heap
  ClickCallback on_click = nullptr;

  // --- host side
  ParentFrame* set = nullptr;  // the set that holds the widget
  bool Contains(int px, int py) const { return px >= x && px <= x1 && py >= y && py <= y1; }
  // True for widgets that take clicks without a callback (boxes, lists, bars...).
  virtual bool Interactive() const { return false; }
  virtual void Draw(bool hot) = 0;
  // Drawn after every widget of the set (an opened drop-down list).
  virtual void DrawOverlay() {}
  // The widget's own reaction to a click at (px, py), before its callback.
  virtual void Click(int /*px*/, int /*py*/) {}
  virtual void Wheel(int /*steps*/) {}
  // Keys and typed text while the widget has the keyboard (engine::kFocused).
  virtual void Key(int /*key*/) {}
  virtual void Type(const char* /*utf8*/) {}
};

// A text in up to three fonts (passive, under the mouse, disabled).
class ENGINE_HOST_API TextButton : public SimpleDialog {
 public:
  TextButton(int x, int y, const char* message, RLCFont* passive, RLCFont* active,
             RLCFont* disabled, int alignment);
  ~TextButton() override;
  void Draw(bool hot) override;

  char* message;  // the shown text; may be overwritten in place up to its length
  RLCFont* passive_font;
  RLCFont* active_font;
  RLCFont* disabled_font;
  int alignment;  // 0 left from x, 1 centred on x, 2 right-aligned to x
};

// One frame of a sprite package.
class ENGINE_HOST_API GPPicture : public SimpleDialog {
 public:
  GPPicture(int x, int y, int package, int frame);
  void Draw(bool hot) override;

  int package;
  int frame;
};

// Two frames of a package: `frame` at rest, `active_frame` under the mouse.
class ENGINE_HOST_API GP_Button : public SimpleDialog {
 public:
  GP_Button(int x, int y, int package, int frame, int active_frame);
  void Draw(bool hot) override;

  int package;
  int frame;
  int active_frame;
};

// A text on a sprite frame (stretched to `width` when it is not 0).
class ENGINE_HOST_API GP_TextButton : public SimpleDialog {
 public:
  GP_TextButton(int x, int y, const char* caption, int package, int frame, int active_frame,
                int width, RLCFont* passive, RLCFont* active);
  ~GP_TextButton() override;
  void Draw(bool hot) override;

  char* caption;
  int package;
  int frame;
  int active_frame;
  RLCFont* passive_font;
  RLCFont* active_font;
  int text_dy = 0;  // the caption's offset from its centred place (the earlier field)
  int text_dx = 0;  // (the later field)
};

// A text button whose caption is cut to `limit` pixels; the browser lowers its text_dy by one.
class ENGINE_HOST_API GP_TextButtonLimited : public GP_TextButton {
 public:
  GP_TextButtonLimited(int x, int y, const char* caption, int package, int frame, int active_frame,
                       int limit, RLCFont* passive, RLCFont* active);
  void Draw(bool hot) override;

  int limit;
};

// Edits a text buffer of its owner in place: at most `max_length` characters, kept terminated.
class ENGINE_HOST_API InputBox : public SimpleDialog {
 public:
  InputBox(int x, int y, char* buffer, int max_length, int width, int height, RLCFont* font,
           RLCFont* active_font);
  bool Interactive() const override { return true; }
  void Draw(bool hot) override;
  void Click(int px, int py) override;  // takes the keyboard
  void Key(int key) override;           // Backspace deletes the last character
  void Type(const char* utf8) override;

  char* buffer;
  int max_length;
  RLCFont* font;
  RLCFont* active_font;
  std::uint8_t first_option = 0;   // set by pages; this host keeps it
  std::uint8_t second_option = 0;  // set by pages; this host keeps it
  std::uint8_t centred = 0;        // 1: the text is centred in the box
};

// A check box, radio button (group != 0) or three-state switch.
class ENGINE_HOST_API CheckBox : public SimpleDialog {
 public:
  CheckBox(int x, int y, const char* label, RLCFont* font, RLCFont* active_font, int group,
           bool state, int package, int frame_clear, int frame_set, int frame_third, bool header);
  ~CheckBox() override;
  bool Interactive() const override { return true; }
  void Draw(bool hot) override;
  void Click(int px, int py) override;

  char* label;
  RLCFont* font;
  RLCFont* active_font;
  int group;  // radio group; 0 for a lone box
  int package;
  int frame_clear;           // frame for state 0
  int frame_set;             // frame for state 1
  int frame_third;           // frame for state 2
  std::uint8_t state;        // 0 clear, 1 set (2: third state)
  std::uint8_t three_state;  // 1: clicks cycle 0, 1, 2
  int further_frame = -1;    // set by pages; this host keeps it
  bool header;               // drawn as a column header (addGP_CheckBox2)
};

// A vertical scroll bar over 0..max_value.
class ENGINE_HOST_API VScrollBar : public SimpleDialog {
 public:
  VScrollBar(int x, int y, int height, int max_value, int position, int package, int frame);
  bool Interactive() const override { return true; }
  void Draw(bool hot) override;
  void Click(int px, int py) override;  // above the thumb: one step up; below: one step down
  void Wheel(int steps) override;

  int max_value;  // the range; 0 disables the bar
  int position;
  int step = 1;
  int length = 0;  // the part of the range one view shows; sizes the thumb
  int package;
  int frame;
  std::uint8_t track_shift = 0;  // lowered by pages with the track inset; this host keeps it
  int track_margin = 0;          // pixels kept free at the two ends of the track together
};

// A drop-down list. A `text` that holds "|" is the list's lines, separated by "|", with the
// first line chosen; any other text is shown while no line is chosen.
class ENGINE_HOST_API ComboBox : public SimpleDialog {
 public:
  ComboBox(int x, int y, int width, int package, int frame, int visible_lines, int list_frame,
           RLCFont* font, RLCFont* active_font, const char* text);
  ~ComboBox() override;
  bool Interactive() const override { return true; }
  void Draw(bool hot) override;
  void DrawOverlay() override;          // the opened list
  void Click(int px, int py) override;  // opens; on the open list, chooses a line and closes
  bool OpenListContains(int px, int py) const;

  void AddLine(const char* line);
  void Clear();
  // Makes a scroll bar for the opened list in `set` and stores it in `*bar`.
  void AssignScroll(DialogsSystem* set, VScrollBar** bar, int package, int frame, int width);

  // Layout fields in this order (pages set them by position):
  int text_x = 4;          // L1: the text's offset from the left edge
  int line_height = 20;    // L2: height of one line of the opened list
  int text_y = 2;          // L3: the text's offset from the top
  int list_x = 0;          // L4: the opened list's offset from the left edge
  int drop_height = 0;     // L5: extra height of the opened list
  int current_line = -1;   // the selected line; -1 none
  int line_count = 0;      // lines held
  char** lines = nullptr;  // line_count texts
  int package;
  int frame;
  int visible_lines;
  int list_frame;
  RLCFont* font;
  RLCFont* active_font;
  char* empty_text;  // shown while no line is selected
  VScrollBar* scroll = nullptr;
  bool open = false;
};

// A frame of eight sprite frames (corners and edges) around a rectangle, optionally filled.
class ENGINE_HOST_API CustomBorder : public SimpleDialog {
 public:
  // frames: top-left, top, top-right, right, bottom-right, bottom, bottom-left, left (-1: none)
  CustomBorder(int x0, int y0, int x1, int y1, int package, const int* frames,
               const int* active_frames, int fill, int active_fill);
  void Draw(bool hot) override;

  int package;
  int frames[8];
  int active_frames[8];
  int fill;  // a frame tiled over the inside; -1 none
  int active_fill;
};

// Narrows the clip window for the widgets after it in its set (as drawn, and as hit).
class ENGINE_HOST_API Clipper : public SimpleDialog {
 public:
  Clipper(int x0, int y0, int x1, int y1);
  void Draw(bool hot) override;
};

// An owner-drawn box.
class ENGINE_HOST_API CustomBox : public SimpleDialog {
 public:
  CustomBox(int x, int y, int width, int height, CustomDrawFn draw);
  bool Interactive() const override { return on_click != nullptr; }
  void Draw(bool hot) override;

  CustomDrawFn draw;
};

// An owner-drawn list of `visible_lines` lines of `line_height` pixels.
class ENGINE_HOST_API ComplexBox : public SimpleDialog {
 public:
  ComplexBox(int x, int y, int visible_lines, int line_height, LineDrawFn draw, int package,
             int frame);
  bool Interactive() const override { return true; }
  void Draw(bool hot) override;
  void Click(int px, int py) override;  // selects the line
  void Wheel(int steps) override;

  int visible_lines;
  int line_height;
  LineDrawFn draw;
  int package;  // kept; this host draws no frame of its own
  int frame;
  int line_count = 0;                // lines the owner has
  int selected = -1;                 // the selected line; -1 none
  int first_line = 0;                // the top line shown
  VScrollBar* scroll_bar = nullptr;  // when set, its position is the top line
};

// A text file laid out in the viewer's width; the whole file, line after line.
class ENGINE_HOST_API TextViewer : public SimpleDialog {
 public:
  TextViewer(int x, int y, int width, int height, const char* path, RLCFont* font);
  ~TextViewer() override;
  void Draw(bool hot) override;

  RLCFont* font;
  int line_count = 0;
  std::int16_t line_height;  // the font's height; pages may add spacing
  char** lines = nullptr;
};

// Lines in palette colours on a transparent canvas.
class ENGINE_HOST_API Canvas : public SimpleDialog {
 public:
  Canvas(int x, int y, int width, int height);
  ~Canvas() override;
  void Draw(bool hot) override;
  // A line from (xa, ya) to (xb, yb), relative to the canvas, in palette colour `colour`.
  void AddLine(int xa, int ya, int xb, int yb, std::uint8_t colour);

  struct Line {
    int xa, ya, xb, yb;
    std::uint8_t colour;
  };
  Line* line_list = nullptr;
  int line_count = 0;
};

// ---------------------------------------------------------------------------------------------
// Dialog set
// ---------------------------------------------------------------------------------------------

// The widget array and the factories. `parent` is accepted and ignored (the browser passes
// null); every factory appends the widget it makes and returns it.
class ENGINE_HOST_API ParentFrame {
 public:
  ParentFrame() = default;
  virtual ~ParentFrame();
  ParentFrame(const ParentFrame&) = delete;
  ParentFrame& operator=(const ParentFrame&) = delete;

  TextButton* addTextButton(SimpleDialog* parent, int x, int y, const char* text, RLCFont* passive,
                            RLCFont* active, RLCFont* disabled, int alignment);
  GP_Button* addGP_Button(SimpleDialog* parent, int x, int y, int package, int frame,
                          int active_frame);
  GPPicture* addGPPicture(SimpleDialog* parent, int x, int y, int package, int frame);
  GP_TextButton* addGP_TextButton(SimpleDialog* parent, int x, int y, const char* text, int package,
                                  int frame, RLCFont* passive, RLCFont* active);
  // A button of frame `frame` stretched to `width`.
  GP_TextButton* addStdGP_TextButton(int x, int y, int width, const char* text, int package,
                                     int frame, RLCFont* passive, RLCFont* active);
  GP_TextButtonLimited* addGP_TextButtonLimited(SimpleDialog* parent, int x, int y,
                                                const char* text, int package, int frame,
                                                int active_frame, int limit, RLCFont* passive,
                                                RLCFont* active);
  InputBox* addInputBox(SimpleDialog* parent, int x, int y, char* buffer, int max_length, int width,
                        int height, RLCFont* font, RLCFont* active_font);
  CheckBox* addGP_CheckBox(SimpleDialog* parent, int x, int y, const char* label, RLCFont* font,
                           RLCFont* active_font, int group, bool state, int package,
                           int frame_clear, int frame_set, int frame_third);
  // The same as a column header.
  CheckBox* addGP_CheckBox2(SimpleDialog* parent, int x, int y, const char* label, RLCFont* font,
                            RLCFont* active_font, int group, bool state, int package,
                            int frame_clear, int frame_set, int frame_third);
  ComboBox* addGP_ComboBoxDLX(SimpleDialog* parent, int x, int y, int width, int package, int frame,
                              int visible_lines, int list_frame, RLCFont* font,
                              RLCFont* active_font, const char* text);
  VScrollBar* addNewGP_VScrollBar(SimpleDialog* parent, int x, int y, int height, int max_value,
                                  int position, int package, int frame);
  CustomBorder* addCustomBorder(int x0, int y0, int x1, int y1, int package, const int* frames,
                                const int* active_frames, int fill, int active_fill);
  CustomBox* addCustomBox(int x, int y, int width, int height, CustomDrawFn draw);
  ComplexBox* addComplexBox(int x, int y, int visible_lines, int line_height, LineDrawFn draw,
                            int package, int frame);
  Clipper* addClipper(int x0, int y0, int x1, int y1);
  TextViewer* addTextViewer(SimpleDialog* parent, int x, int y, int width, int height,
                            const char* path, RLCFont* font);
  Canvas* AddCanvas(int x, int y, int width, int height);

  dynarray<SimpleDialog*> widgets;  // creation order = drawing order; null slots are skipped

 protected:
  template <class W>
  W* Add(W* widget);
};

class ENGINE_HOST_API DialogsSystem : public ParentFrame {
 public:
  DialogsSystem() = default;
  ~DialogsSystem() override;

  // One frame of the set: the pending click and wheel go to the topmost widget under the
  // mouse that takes them (its reaction, then its callback), keys to the focused widget; then
  // every visible widget is drawn in order, and the hint of the widget under the mouse.
  void ProcessDialogs();
  // Destroys every widget.
  void CloseDialogs();

  int hint_x = 0;
  int hint_y = 0;
  RLCFont* hint_font = nullptr;  // null: the set shows no hints
};

// ---------------------------------------------------------------------------------------------
// Screen: RealLx × RealLy RGB565 pixels at ScreenPtr, ScrWidth bytes a line.
// ---------------------------------------------------------------------------------------------

ENGINE_HOST_API extern int RealLx;
ENGINE_HOST_API extern int RealLy;
ENGINE_HOST_API extern int ScrWidth;
ENGINE_HOST_API extern std::uint16_t* ScreenPtr;
ENGINE_HOST_API extern int CurPalette;  // interface skin 0 to 2

// The clip window, inclusive corners. Setting clamps it to the screen; an empty window (a corner
// beyond the other) draws nothing.
ENGINE_HOST_API void g_GetWindParam(int* x0, int* y0, int* x1, int* y1);
ENGINE_HOST_API void g_SetWindParam(int x0, int y0, int x1, int y1);
// Copies a width × height part at (source_x, source_y) of an RGB565 picture `source_width`
// pixels wide to the screen at (x, y), inside the clip window.
ENGINE_HOST_API void ShowRGBBuff(const std::uint16_t* pixels, int source_x, int source_y, int width,
                                 int height, int source_width, int x, int y);
// Tiles frame `frame` of `package` over the rectangle (inclusive corners) inside the clip
// window, then draws the eight corner and edge frames of `corners` (-1: none); `mode` is kept.
ENGINE_HOST_API void DrawFilledRect3(int x0, int y0, int x1, int y1, const int* corners,
                                     int package, int frame, int mode);

// ---------------------------------------------------------------------------------------------
// Pump, cursor, compression, single operations
// ---------------------------------------------------------------------------------------------

// Reads the window's pending input into the host's mouse and keyboard state; false once the
// user has closed the window.
ENGINE_HOST_API bool ProcessWindowMessages();
// Releases the pressed-button state: the pending click is gone for every later dialog set.
ENGINE_HOST_API void UnPress();
// The cursor shape: 0 normal, 16 wait.
ENGINE_HOST_API void SetCurPtr(int shape);
ENGINE_HOST_API extern int mouseX;  // the mouse position on the screen
ENGINE_HOST_API extern int mouseY;

// A packed block holds: u32 "HCZ1", u32 unpacked length, u32 packed length, then the zlib
// stream. Output comes from the host heap (free with _ExFree); on failure *out is null and the
// result false. Unpacked lengths above 256 MiB are refused.
ENGINE_HOST_API bool CompressData(unsigned char** out, int* out_length, const unsigned char* in,
                                  int in_length);
// Trusts the block to be as long as its header says; use the bounded form for outside data.
ENGINE_HOST_API bool DecompressData(unsigned char** out, int* out_length, const unsigned char* in);
// The same, reading at most `in_length` bytes of `in`.
ENGINE_HOST_API bool DecompressData(unsigned char** out, int* out_length, const unsigned char* in,
                                    int in_length);

// Plays a recorded game (the stand-in records the name).
ENGINE_HOST_API void PlayRecfile(char* name);
// Hands a command block to the game for the time of the call (the stand-in records a copy).
ENGINE_HOST_API void SetExComm(char* block, int length);
ENGINE_HOST_API extern bool GameInProgress;
