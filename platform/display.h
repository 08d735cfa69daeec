// A window with a software framebuffer, its mouse and keyboard events, and scripted runs.
//
// Every program with a screen draws into a `Framebuffer` of its own (32-bit XRGB pixels) and
// hands it to `Window::Present`. Two backends, chosen at run time by CASTELLAN_DISPLAY:
//   sdl2      a real window (the default when DISPLAY or WAYLAND_DISPLAY is set)
//   headless  no window at all; presenting only keeps the frame (tests, CI, the demo)
// Events arrive through one queue per window: the backend's own input and injected events
// (tests and `--events` scripts) are read alike with `PollEvent`. A SIGTERM (the session ends,
// or someone asks the program to stop) reaches every open window, and every window opened
// after it, as one Quit each; a second SIGTERM ends the process at once.
//
// Scripted runs: `TakeRunOptions` takes the common options of every program with a window
// (--frames N, --screenshot FILE, --screenshots DIR, --events FILE) out of a command line, and
// `FrameLoop` applies them frame by frame, so all programs count frames and name their
// screenshots the same way.
//
// Index:
//   pixels and framebuffer ... Pixel, Rgb, Framebuffer, SavePng, LoadPng
//   events and keys .......... EventKind, MouseButton, Key, KeyFromName, Event
//   window ................... WindowOptions, Window, OpenWindow, ChosenBackend
//   scripted input ........... ScriptedEvent, ParseEventScript, LoadEventScript
//   run options .............. RunOptions, TakeRunOptions, FrameLoop
//
// Errors are Result values. A Window and its framebuffers belong to one thread (the thread that
// opened it; SDL wants the main thread).
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace platform::display {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------------
// Pixels and framebuffer
// ---------------------------------------------------------------------------------------------

// 0x00RRGGBB; the top byte is ignored and kept 0.
using Pixel = std::uint32_t;

constexpr Pixel Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return (Pixel{r} << 16) | (Pixel{g} << 8) | Pixel{b};
}
constexpr std::uint8_t Red(Pixel p) {
  return static_cast<std::uint8_t>(p >> 16);
}
constexpr std::uint8_t Green(Pixel p) {
  return static_cast<std::uint8_t>(p >> 8);
}
constexpr std::uint8_t Blue(Pixel p) {
  return static_cast<std::uint8_t>(p);
}

// A width × height picture, rows top to bottom without padding.
class Framebuffer {
 public:
  Framebuffer() = default;
  // Sizes below 0 count as 0.
  Framebuffer(int width, int height, Pixel fill = 0);
  // A frame whose pixels are left as the memory had them, for a caller that writes every pixel
  // at once (a converted screen): a fill pass over a whole frame about to be overwritten is a
  // noticeable part of a program's first frame.
  static Framebuffer ForOverwrite(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

  std::span<Pixel> row(int y) {
    return {pixels_.data() + static_cast<size_t>(y) * width_, static_cast<size_t>(width_)};
  }
  std::span<const Pixel> row(int y) const {
    return {pixels_.data() + static_cast<size_t>(y) * width_, static_cast<size_t>(width_)};
  }
  std::span<Pixel> pixels() { return pixels_; }
  std::span<const Pixel> pixels() const { return pixels_; }

  // The pixel at (x, y); 0 outside.
  Pixel Get(int x, int y) const { return Contains(x, y) ? pixels_[Index(x, y)] : 0; }
  // Sets one pixel; nothing happens outside.
  void Set(int x, int y, Pixel p) {
    if (Contains(x, y)) pixels_[Index(x, y)] = p;
  }
  void Fill(Pixel p);
  // Fills the part of the rectangle (x, y, width, height) that lies inside.
  void FillRect(int x, int y, int width, int height, Pixel p);

 private:
  size_t Index(int x, int y) const { return static_cast<size_t>(y) * width_ + x; }

  // Makes new pixels without a value: every constructor that wants one gives it.
  struct LeaveUnset : std::allocator<Pixel> {
    template <typename U>
    struct rebind {
      using other = LeaveUnset;
    };
    void construct(Pixel* at) { ::new (static_cast<void*>(at)) Pixel; }
    void construct(Pixel* at, const Pixel& value) { ::new (static_cast<void*>(at)) Pixel(value); }
  };

  int width_ = 0;
  int height_ = 0;
  std::vector<Pixel, LeaveUnset> pixels_;
};

// Writes an 8-bit RGB PNG (temporary file + rename: never a half-written picture).
Status SavePng(const Framebuffer& frame, const fs::path& path);
// Reads any PNG libpng understands into XRGB (alpha dropped); for golden pictures in tests.
Result<Framebuffer> LoadPng(const fs::path& path);

// ---------------------------------------------------------------------------------------------
// Events and keys
// ---------------------------------------------------------------------------------------------

enum class EventKind {
  MouseMove,    // x, y
  MouseDown,    // x, y, button
  MouseUp,      // x, y, button
  Wheel,        // x, y, wheel (positive: away from the user)
  KeyDown,      // key
  KeyUp,        // key
  Text,         // text (UTF-8): what a key press typed
  Quit,         // the user closed the window, or the session ends (SIGTERM): the program ends
  Minimized,    // the window went to the task bar: nothing of it is seen
  Restored,     // the window is shown again after Minimized
  FocusGained,  // the window became the active one (keyboard input goes to it)
  FocusLost,    // another window became the active one
};

enum class MouseButton {
  Left,
  Right,
  Middle,
};

// Key codes are the Windows virtual-key numbers, so programs written against window messages
// keep their constants; letters and digits are their upper-case ASCII codes.
namespace Key {
inline constexpr int kNone = 0;
inline constexpr int kBackspace = 0x08;
inline constexpr int kTab = 0x09;
inline constexpr int kReturn = 0x0D;
inline constexpr int kShift = 0x10;
inline constexpr int kControl = 0x11;
inline constexpr int kAlt = 0x12;
inline constexpr int kPause = 0x13;
inline constexpr int kEscape = 0x1B;
inline constexpr int kSpace = 0x20;
inline constexpr int kPageUp = 0x21;
inline constexpr int kPageDown = 0x22;
inline constexpr int kEnd = 0x23;
inline constexpr int kHome = 0x24;
inline constexpr int kLeft = 0x25;
inline constexpr int kUp = 0x26;
inline constexpr int kRight = 0x27;
inline constexpr int kDown = 0x28;
inline constexpr int kInsert = 0x2D;
inline constexpr int kDelete = 0x2E;
inline constexpr int kF1 = 0x70;  // F1 .. F12 are consecutive
}  // namespace Key

// "Return" (or "Enter"), "Escape", "Tab", "Backspace", "Space", "Left", "Up", "PageDown",
// "Delete", "F1".."F12", "A".."Z", "0".."9" ... without regard to case; Key::kNone when unknown.
int KeyFromName(std::string_view name);

struct Event {
  EventKind kind = EventKind::MouseMove;
  int x = 0;  // mouse position in framebuffer pixels
  int y = 0;
  MouseButton button = MouseButton::Left;
  int key = Key::kNone;
  int wheel = 0;
  std::string text;
};

// ---------------------------------------------------------------------------------------------
// Window
// ---------------------------------------------------------------------------------------------

struct WindowOptions {
  std::string title;
  int width = 640;  // framebuffer size; the sdl2 window scales it to the window's size
  int height = 480;
  bool full_screen = false;  // sdl2: cover the whole desktop (the framebuffer is scaled to it)
};

class Window {
 public:
  virtual ~Window() = default;

  // The next event, backend input first read in; nullopt when the queue is empty.
  std::optional<Event> PollEvent();
  // Appends an event to the queue as if the user had made it.
  void Inject(Event event) { queue_.push_back(std::move(event)); }

  // Shows `frame` (any size; scaled to the window) and keeps a copy as the last frame.
  void Present(const Framebuffer& frame);
  // Shows `frame` and keeps it as the last frame without copying it. Gives back the frame kept
  // before (empty at first): a caller that draws every frame anew draws the next one into it,
  // and two frames' memory serves the whole run instead of a copy of every frame.
  Framebuffer Present(Framebuffer&& frame);
  // "sdl2" or "headless".
  virtual std::string_view backend() const = 0;

  // The window's title; tests read it back, the sdl2 backend also shows it.
  void SetTitle(std::string title) {
    title_ = std::move(title);
    ShowTitle(title_);
  }
  const std::string& title() const { return title_; }

  // The most recent frame presented (empty before the first).
  const Framebuffer& last_presented() const { return last_presented_; }

 protected:
  // Puts `frame` on the screen; the headless backend has none.
  virtual void Show(const Framebuffer& frame) = 0;
  // Moves the backend's pending input into the queue.
  virtual void ReadInput(std::deque<Event>& queue) = 0;
  // Shows a new title; the headless backend has nothing to show it on.
  virtual void ShowTitle(const std::string& /*title*/) {}

 private:
  Framebuffer last_presented_;
  std::deque<Event> queue_;
  std::string title_;
  unsigned terminations_seen_ = 0;  // SIGTERMs already turned into a Quit for this window
};

// "sdl2" or "headless" as CASTELLAN_DISPLAY selects (unset or empty: sdl2 when DISPLAY or
// WAYLAND_DISPLAY is set, else headless); an error for any other value.
Result<std::string> ChosenBackend();

// Opens a window on the chosen backend. When sdl2 was only the default and SDL cannot open a
// window, the headless backend serves instead (one line on standard error says so).
Result<std::unique_ptr<Window>> OpenWindow(const WindowOptions& options);
// Opens a window on the named backend ("sdl2" or "headless"), no fallback.
Result<std::unique_ptr<Window>> OpenWindowOn(std::string_view backend,
                                             const WindowOptions& options);

// ---------------------------------------------------------------------------------------------
// Scripted input: one event a line, "FRAME click X Y", "FRAME rclick X Y", "FRAME move X Y",
// "FRAME key NAME", "FRAME text TEXT" (TEXT runs to the end of the line), "FRAME minimize",
// "FRAME restore" and "FRAME quit" (the window closed, as a session end closes it); blank lines
// and lines starting with "#" are skipped. Frames count from 0.
// "FRAME await PAGE" stops the script's clock at FRAME until a frame of the page named PAGE has
// been shown (work on another thread takes as many frames as it takes); the lines after it go
// on from there, so their frame numbers count script time, not frames shown.
// ---------------------------------------------------------------------------------------------

struct ScriptedEvent {
  int frame = 0;
  std::vector<Event> events;  // a click is a move, a press and a release
  std::string await_page;     // "await PAGE": no events; the script waits for that page
};

// The script's events sorted by frame (lines of one frame in line order); an error names the first
// bad line ("line 3: ...").
Result<std::vector<ScriptedEvent>> ParseEventScript(std::string_view text);
Result<std::vector<ScriptedEvent>> LoadEventScript(const fs::path& path);

// ---------------------------------------------------------------------------------------------
// Run options and the frame loop
// ---------------------------------------------------------------------------------------------

struct RunOptions {
  std::optional<int> frames;          // --frames N: end after N frames (default: CASTELLAN_FRAMES)
  fs::path screenshot;                // --screenshot FILE: the last frame as PNG
  fs::path screenshots;               // --screenshots DIR: a PNG of each page shown
  std::vector<ScriptedEvent> events;  // --events FILE
};

// Removes the four options (and their values) from `args`, leaving every other argument in
// order; "--name VALUE" and "--name=VALUE" are both accepted. An error for a missing or bad
// value or an unreadable script. Without --frames, a whole number in CASTELLAN_FRAMES is the
// limit: programs that other programs start (and never pass options to) end in scripted runs.
Result<RunOptions> TakeRunOptions(std::vector<std::string>& args);

// Applies RunOptions to a program's frame loop:
//   while (loop.Running()) { loop.BeginFrame(window); ...draw...; window.Present(frame);
//                            loop.EndFrame(frame, page_name); }
//   loop.Finish(frame);
class FrameLoop {
 public:
  explicit FrameLoop(RunOptions options);

  // The number of the frame being made (0 first).
  int frame() const { return frame_; }
  // The script's clock: the frame number its lines are matched against (stands still while an
  // "await" waits).
  int script_frame() const { return script_frame_; }
  // False once --frames frames are done (or Stop was called).
  bool Running() const { return !stopped_ && (!options_.frames || frame_ < *options_.frames); }
  void Stop() { stopped_ = true; }

  // Injects the scripted events of this frame into the window's queue.
  void BeginFrame(Window& window);
  // Ends the frame. With --screenshots, each time `page` differs from the last frame's, the
  // frame is saved as "<DIR>/NNNNN-<page>.png" (frame number, page name reduced to letters,
  // digits, '-' and '_'); when the page is left (or the program ends), its last frame replaces
  // that picture if it differs, so the picture shows what was done on the page (typed text,
  // ticked boxes), not only how it opened. A frame of the awaited page ends the script's wait.
  Status EndFrame(const Framebuffer& shown, std::string_view page = {});
  // Ends a frame in which the program shows nothing (every window of it hidden): no picture is
  // taken of it, and the page shown before counts as left.
  Status EndBlankFrame();
  // With --screenshots, saves the last page's last frame as above; with --screenshot, saves
  // `last` (the last frame shown).
  Status Finish(const Framebuffer& last);

  const RunOptions& options() const { return options_; }

 private:
  RunOptions options_;
  int frame_ = 0;
  int script_frame_ = 0;
  std::optional<std::string> awaited_page_;
  bool stopped_ = false;
  size_t next_event_ = 0;
  std::optional<std::string> last_page_;
  // With --screenshots: the picture of the page shown, its first frame and its latest one.
  fs::path page_shot_;
  Framebuffer opened_;
  Framebuffer latest_;

  void EndScriptFrame(std::optional<std::string_view> page);
  // Saves the latest frame over the page's picture if the page changed after it opened.
  Status SaveLeftPage();
};

}  // namespace platform::display
