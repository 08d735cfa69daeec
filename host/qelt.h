// Services of the qelt host that menuplug imports: the older dialog kit and its factories, sprite
// packages, pictures, fonts, texts, the screen and palette calls, the message pump, the menu
// loops with their click callbacks, the player files and the menu globals.
//
// Index:
//   widget flags and buffer sizes ... namespace qelt
//   resources ....................... LocalGP, SQPicture, RLCFont, the four menu fonts
//   widgets ......................... SimpleDialog and its kinds
//   dialog set ...................... DialogsSystem (factories, ProcessDialogs, RefreshView)
//   texts, screen, palette .......... GetTextByID, GETS, GetRLCStrWidth, SetRLCWindow, CBar, ...
//   message pump, loops, callbacks .. ProcessMessages, StdKeys, *_InternalLoop, MMItemChoose, ...
//   player files and globals ........ Gopen/Ggetch/Gclose, LoadPlayerData, ItemChoose, PlName, ...
//
// Ownership: a factory returns the widget it made; the dialog set owns it until the set is
// destroyed. Resources (packages, pictures, fonts) belong to whoever constructed them and must
// outlive the sets that use them. Everything runs on the host's one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qelt {

// The widget flag byte.
inline constexpr std::uint8_t kVisible = 0x80;    // drawn and hit by the mouse
inline constexpr std::uint8_t kEnabled = 0x01;    // reacts to clicks and keys
inline constexpr std::uint8_t kNameEntry = 0x02;  // input box that takes keys without a click

// Sizes of the host's text buffers (terminating NUL included).
inline constexpr int kPlNameSize = 17;  // the name box edits at most 16 characters
inline constexpr int kIpAddrSize = 65;
inline constexpr int kRecFileSize = 121;
inline constexpr int kBuildVersionSize = 32;

}  // namespace qelt

class DialogsSystem;
class SimpleDialog;

// ---------------------------------------------------------------------------------------------
// Resources

// A sprite package by name ("Interface\Main_Menu"); frames are addressed by number.
class LocalGP {
 public:
  explicit LocalGP(const char* name);
  ~LocalGP();
  LocalGP(const LocalGP&) = delete;
  LocalGP& operator=(const LocalGP&) = delete;

  int GPID;  // the package index that factories and fonts take
};

// A full-colour picture loaded from a .bmp path.
class SQPicture {
 public:
  explicit SQPicture(const char* path);
  ~SQPicture();
  SQPicture(const SQPicture&) = delete;
  SQPicture& operator=(const SQPicture&) = delete;

  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0xAARRGGBB, rows top down
  std::string path;
};

// A font drawn from a sprite package.
class RLCFont {
 public:
  explicit RLCFont(int package);
  ~RLCFont();
  RLCFont(const RLCFont&) = delete;
  RLCFont& operator=(const RLCFont&) = delete;

  void SetWhiteColor();

  int package;
  int pixel_size;        // glyph height
  std::uint32_t colour;  // 0xAARRGGBB
};

extern RLCFont WhiteFont;
extern RLCFont YellowFont;
extern RLCFont SmallYellowFont;
extern RLCFont SmallYellowFont1;

// ---------------------------------------------------------------------------------------------
// Widgets

// Called when a visible, enabled widget is clicked; the result is ignored by this host.
using ClickCallback = bool (*)(SimpleDialog* widget);

class SimpleDialog {
 public:
  SimpleDialog(DialogsSystem* set, SimpleDialog* parent, int x, int y, int width, int height);
  virtual ~SimpleDialog();
  SimpleDialog(const SimpleDialog&) = delete;
  SimpleDialog& operator=(const SimpleDialog&) = delete;

  // The sound played when the widget is clicked, with the host's playing style.
  void AssignSound(int sound, int style);

  // --- fields the screens set directly
  std::uint8_t flags = qelt::kVisible | qelt::kEnabled;
  int code = 0;                      // the choice code the click callbacks copy
  const char* hint = nullptr;        // shown at the set's hint position while the mouse is over
  ClickCallback on_click = nullptr;  // null: a click does nothing beyond the widget's own reaction

  // --- host side
  DialogsSystem* set;
  SimpleDialog* parent;
  int x, y, width, height;
  int sound = -1;
  int sound_style = 0;

  bool Contains(int px, int py) const;
  // Draws the widget into the screen; `hot` when the mouse is over it.
  virtual void Draw(bool hot) const = 0;
  // The widget's own reaction to a click at (px, py) before its callback runs.
  virtual void Click(int /*px*/, int /*py*/) {}
  // One line that names the kind and every value a screen chose ("GP_Button 76,140 ...").
  virtual std::string Describe() const = 0;

 protected:
  std::string DescribeCommon() const;  // code, callback, hint, sound, flags
};

// A full-colour picture (passive, under the mouse, disabled).
class Picture : public SimpleDialog {
 public:
  Picture(DialogsSystem* set, SimpleDialog* parent, int x, int y, SQPicture* passive,
          SQPicture* active, SQPicture* disabled);
  void Draw(bool hot) const override;
  std::string Describe() const override;

  SQPicture* passive;
  SQPicture* active;
  SQPicture* disabled;
};

// One frame of a sprite package.
class GPPicture : public SimpleDialog {
 public:
  GPPicture(DialogsSystem* set, SimpleDialog* parent, int x, int y, int package, int frame);
  void Draw(bool hot) const override;
  std::string Describe() const override;

  int package;
  int frame;
};

// A button of two sprite frames: `frame` shown, `active_frame` while the mouse is over it.
class GP_Button : public SimpleDialog {
 public:
  GP_Button(DialogsSystem* set, SimpleDialog* parent, int x, int y, int package, int frame,
            int active_frame);
  void Draw(bool hot) const override;
  std::string Describe() const override;

  int package;
  int frame;
  int active_frame;
};

// A sprite frame with a text on it; the button keeps its own copy of the text.
class GP_TextButton : public SimpleDialog {
 public:
  GP_TextButton(DialogsSystem* set, SimpleDialog* parent, int x, int y, const char* text,
                int package, int frame, RLCFont* passive_font, RLCFont* active_font);
  void Draw(bool hot) const override;
  std::string Describe() const override;

  std::string text;
  int package;
  int frame;
  RLCFont* passive_font;
  RLCFont* active_font;
  int text_dx;  // the text's position inside the frame
  int text_dy;
};

// A bare text.
class TextButton : public SimpleDialog {
 public:
  TextButton(DialogsSystem* set, SimpleDialog* parent, int x, int y, const char* text,
             RLCFont* passive_font, RLCFont* active_font, RLCFont* disabled_font, int alignment);
  void Draw(bool hot) const override;
  std::string Describe() const override;

  std::string text;
  RLCFont* passive_font;
  RLCFont* active_font;
  RLCFont* disabled_font;
  int alignment;  // 0 left from x, 1 centred on x, 2 right-aligned to x
};

// Edits a host text buffer in place: at most `max_length` characters, always NUL-terminated.
class InputBox : public SimpleDialog {
 public:
  InputBox(DialogsSystem* set, SimpleDialog* parent, int x, int y, char* buffer, int max_length,
           int width, int height, RLCFont* font, RLCFont* active_font, bool framed);
  void Draw(bool hot) const override;
  void Click(int px, int py) override;
  std::string Describe() const override;
  // Typed text and editing keys while the box has the keyboard.
  void Type(const std::string& text);
  void Backspace();

  char* buffer;
  int max_length;
  RLCFont* font;
  RLCFont* active_font;
  bool framed;  // draws its own outline (the name box's outline is part of the screen's art)
};

// A drop-down list: a click opens the list under the box, a click on a line chooses it.
class ComboBox : public SimpleDialog {
 public:
  ComboBox(DialogsSystem* set, SimpleDialog* parent, int x, int y, int package, int box_frame,
           int visible_lines, int list_frame, RLCFont* font, RLCFont* active_font,
           const char* text);
  void AddLine(const char* text);
  void Draw(bool hot) const override;
  void Click(int px, int py) override;
  std::string Describe() const override;

  int package;
  int box_frame;
  int visible_lines;
  int list_frame;
  RLCFont* font;
  RLCFont* active_font;
  std::string text;  // shown in the box while no line is current
  std::vector<std::string> lines;
  int current_line = -1;
  int drop_height;  // the opened list's height in pixels
  bool open = false;
};

// A horizontal slider over 0..max_value.
class GP_ScrollBar : public SimpleDialog {
 public:
  GP_ScrollBar(DialogsSystem* set, SimpleDialog* parent, int x, int y, int max_value, int position,
               int package, int thumb_frame, int length, int thickness, int start_margin,
               int end_margin);
  void Draw(bool hot) const override;
  void Click(int px, int py) override;
  std::string Describe() const override;

  int max_value;
  int position;
  int package;
  int thumb_frame;
  int length;
  int thickness;
  int start_margin;
  int end_margin;
};

// ---------------------------------------------------------------------------------------------
// Dialog set

class DialogsSystem {
 public:
  DialogsSystem(int x, int y);
  ~DialogsSystem();
  DialogsSystem(const DialogsSystem&) = delete;
  DialogsSystem& operator=(const DialogsSystem&) = delete;

  // Hands this pass's mouse and keyboard input to the widgets and runs click callbacks.
  void ProcessDialogs();
  // Draws the set and shows the frame.
  void RefreshView();

  Picture* addPicture(SimpleDialog* parent, int x, int y, SQPicture* passive, SQPicture* active,
                      SQPicture* disabled);
  GP_Button* addGP_Button(SimpleDialog* parent, int x, int y, int package, int frame,
                          int active_frame);
  GPPicture* addGPPicture(SimpleDialog* parent, int x, int y, int package, int frame);
  GP_TextButton* addGP_TextButton(SimpleDialog* parent, int x, int y, const char* text, int package,
                                  int frame, RLCFont* passive_font, RLCFont* active_font);
  TextButton* addTextButton(SimpleDialog* parent, int x, int y, const char* text,
                            RLCFont* passive_font, RLCFont* active_font, RLCFont* disabled_font,
                            int alignment);
  InputBox* addInputBox(SimpleDialog* parent, int x, int y, char* buffer, int max_length, int width,
                        int height, RLCFont* font, RLCFont* active_font);
  InputBox* addInputBox(SimpleDialog* parent, int x, int y, char* buffer, int max_length, int width,
                        int height, RLCFont* font, RLCFont* active_font, bool framed);
  ComboBox* addGP_ComboBox(SimpleDialog* parent, int x, int y, int package, int box_frame,
                           int visible_lines, int list_frame, RLCFont* font, RLCFont* active_font,
                           const char* text);
  GP_ScrollBar* addGP_ScrollBarL(SimpleDialog* parent, int x, int y, int max_value, int position,
                                 int package, int thumb_frame, int length, int thickness,
                                 int start_margin, int end_margin);

  // --- fields the screens set directly
  RLCFont* hint_font = nullptr;  // null: the set shows no hints
  std::int16_t hint_mode = 0;    // -1: hints are off for this set
  std::int16_t hint_x = 0;
  std::int16_t hint_y = 0;

  // --- host side
  int x, y;
  std::vector<std::unique_ptr<SimpleDialog>> widgets;  // in creation order, drawn in that order
  InputBox* keyboard = nullptr;                        // the input box that takes typed text

 private:
  template <class W, class... A>
  W* Add(A&&... args);
};

// ---------------------------------------------------------------------------------------------
// Texts, screen, palette

const char* GetTextByID(const char* id);  // the id itself when the host has no such text
int GETS(const char* name);               // a sound id; -1 for an unknown name
int GetRLCStrWidth(const char* text, RLCFont* font);

extern int RealLx;     // screen width
extern int RSCRSizeY;  // screen height
extern int SCRSizeX;   // screen line length in pixels

void SetRLCWindow(int x, int y, int width, int height, int line_length);
void CBar(int x, int y, int width, int height, int colour);
void LoadFog(int kind);
void SlowLoadPalette(const char* path);
void SlowUnLoadPalette(const char* path);

// ---------------------------------------------------------------------------------------------
// Message pump, loops, callbacks

void ProcessMessages();
void StdKeys();
extern bool KeyPressed;

int processMainMenu_InternalLoop(DialogsSystem* set);
int MM_ProcessSinglePlayer_InternalLoop(DialogsSystem* set);
int MM_ProcessMultiPlayer_InternalLoop(DialogsSystem* set);
// Runs the options screen and, on OK, writes the widgets' values back into the settings.
bool ProcessMenuOptions_InternalLoop(DialogsSystem* set, ComboBox* music, GP_Button* record_mode,
                                     InputBox* record_file, GP_Button* record,
                                     GPPicture* music_mark, GPPicture* sound_mark,
                                     GPPicture* speed_mark, GPPicture* fps_mark,
                                     GP_ScrollBar* music_volume, GP_ScrollBar* sound_volume,
                                     GP_ScrollBar* fps, GP_ScrollBar* scroll_speed, ComboBox* first,
                                     ComboBox* game_speed);

bool MMItemChoose(SimpleDialog* widget);  // ItemChoose = widget->code
bool MMChooseName(SimpleDialog* widget);  // NameChoose = widget->code

// ---------------------------------------------------------------------------------------------
// Player files and globals

struct GFILE;
// Reads a file of the current folder (modes "r" and "rb"); null when it cannot be opened.
GFILE* Gopen(const char* name, const char* mode);
int Ggetch(GFILE* file);  // the next byte, -1 at the end
void Gclose(GFILE* file);

int GetCDVolume();
void LoadPlayerData();
void SavePlayerData();

extern int ItemChoose;
extern int NameChoose;
extern int CurProtocol;
extern bool TOTALEXIT;
extern char PlName[qelt::kPlNameSize];
extern char IPADDR[qelt::kIpAddrSize];
extern char RECFILE[qelt::kRecFileSize];
extern char BuildVersion[qelt::kBuildVersionSize];
extern int FPSTime;
extern int ScrollSpeed;
extern int WarSound;
extern int MidiSound;
