// The SDL2 backend: one window with a renderer; the framebuffer is streamed into a texture and
// scaled to the window, and SDL's logical size maps mouse positions back to frame pixels.
#include <SDL.h>

#include <string>

#include "platform/display/backends.h"

namespace platform::display::internal {
namespace {

// Gives the same codes as KeyFromName, so real and scripted keys look alike to the program:
// letters become capitals, and left and right modifiers become one key. Keys without a code here
// give kNone, which ReadInput drops.
int VirtualKey(SDL_Keycode code) {
  if (code >= SDLK_a && code <= SDLK_z) return 'A' + (code - SDLK_a);
  if (code >= SDLK_0 && code <= SDLK_9) return '0' + (code - SDLK_0);
  if (code >= SDLK_F1 && code <= SDLK_F12) return Key::kF1 + (code - SDLK_F1);
  switch (code) {
    case SDLK_BACKSPACE:
      return Key::kBackspace;
    case SDLK_TAB:
      return Key::kTab;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return Key::kReturn;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
      return Key::kShift;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
      return Key::kControl;
    case SDLK_LALT:
    case SDLK_RALT:
      return Key::kAlt;
    case SDLK_PAUSE:
      return Key::kPause;
    case SDLK_ESCAPE:
      return Key::kEscape;
    case SDLK_SPACE:
      return Key::kSpace;
    case SDLK_PAGEUP:
      return Key::kPageUp;
    case SDLK_PAGEDOWN:
      return Key::kPageDown;
    case SDLK_END:
      return Key::kEnd;
    case SDLK_HOME:
      return Key::kHome;
    case SDLK_LEFT:
      return Key::kLeft;
    case SDLK_UP:
      return Key::kUp;
    case SDLK_RIGHT:
      return Key::kRight;
    case SDLK_DOWN:
      return Key::kDown;
    case SDLK_INSERT:
      return Key::kInsert;
    case SDLK_DELETE:
      return Key::kDelete;
    default:
      return Key::kNone;
  }
}

// Extra buttons, such as the side buttons of a mouse, give nullopt and their events are dropped.
std::optional<MouseButton> Button(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT:
      return MouseButton::Left;
    case SDL_BUTTON_RIGHT:
      return MouseButton::Right;
    case SDL_BUTTON_MIDDLE:
      return MouseButton::Middle;
    default:
      return std::nullopt;
  }
}

// The window events a program answers; the rest (moves, sizes, exposure) are the backend's own.
std::optional<EventKind> WindowEventKind(Uint8 event) {
  switch (event) {
    case SDL_WINDOWEVENT_MINIMIZED:
      return EventKind::Minimized;
    case SDL_WINDOWEVENT_RESTORED:
    // A maximized window is visible again too, so a program that paused on Minimized can resume on
    // either event.
    case SDL_WINDOWEVENT_MAXIMIZED:
      return EventKind::Restored;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      return EventKind::FocusGained;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      return EventKind::FocusLost;
    default:
      return std::nullopt;
  }
}

// Owns its SDL handles as raw pointers. Open must succeed before the window is used, which
// MakeSdl2Window sees to.
class Sdl2Window final : public Window {
 public:
  // Releases in reverse order of creation, and the texture must go first because destroying a
  // renderer also frees its textures. Each handle is tested since Open may have stopped halfway.
  ~Sdl2Window() override {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (video_started_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  // Returns at the first failure without cleaning up; the destructor releases what was already
  // made.
  Status Open(const WindowOptions& options) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return Failure("cannot start SDL video");
    // Set only after success, so that the destructor balances SDL's count of subsystem starts
    // exactly.
    video_started_ = true;
    // Full screen keeps the desktop's resolution and leaves the scaling to the renderer.
    window_ = SDL_CreateWindow(
        options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
        options.height, options.full_screen ? SDL_WINDOW_FULLSCREEN_DESKTOP : SDL_WINDOW_RESIZABLE);
    if (!window_) return Failure("cannot open a window");
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) return Failure("cannot create a renderer");
    // Typed characters reach ReadInput as SDL_TEXTINPUT only while text input is on.
    SDL_StartTextInput();
    return Ok();
  }

  std::string_view backend() const override { return "sdl2"; }

 protected:
  void Show(const Framebuffer& frame) override {
    if (frame.width() == 0 || frame.height() == 0) return;
    if (frame.width() != texture_width_ || frame.height() != texture_height_) {
      if (texture_) SDL_DestroyTexture(texture_);
      // This format takes 32 bits per pixel with red in bits 16 to 23 and blue lowest. Pixel must
      // keep that layout, as the pixels are uploaded unconverted.
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                   frame.width(), frame.height());
      if (!texture_) return;
      texture_width_ = frame.width();
      texture_height_ = frame.height();
      // Follows the frame size, not the window's. With 640x480 frames in a 1280x960 window, a
      // button event at 200,100 arrives as 100,50.
      SDL_RenderSetLogicalSize(renderer_, frame.width(), frame.height());
    }
    // The last argument is the length of a row in bytes, not pixels.
    SDL_UpdateTexture(texture_, nullptr, frame.pixels().data(),
                      frame.width() * static_cast<int>(sizeof(Pixel)));
    // When the window's shape differs from the frame's, bars remain beside the picture; clearing
    // keeps old content out of them.
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
  }

  void ShowTitle(const std::string& title) override {
    if (window_) SDL_SetWindowTitle(window_, title.c_str());
  }

  // Drains what SDL has pending without waiting and appends it in order. Inside the switch, break
  // queues the translated event, while continue goes on to the next SDL event and drops this one.
  void ReadInput(std::deque<Event>& queue) override {
    SDL_Event in;
    while (SDL_PollEvent(&in)) {
      Event out;
      switch (in.type) {
        case SDL_QUIT:
          out.kind = EventKind::Quit;
          break;
        case SDL_MOUSEMOTION:
          out.kind = EventKind::MouseMove;
          out.x = in.motion.x;
          out.y = in.motion.y;
          break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
          auto button = Button(in.button.button);
          if (!button) continue;
          out.kind = in.type == SDL_MOUSEBUTTONDOWN ? EventKind::MouseDown : EventKind::MouseUp;
          out.x = in.button.x;
          out.y = in.button.y;
          out.button = *button;
          break;
        }
        case SDL_MOUSEWHEEL:
          out.kind = EventKind::Wheel;
          SDL_GetMouseState(&out.x, &out.y);
          out.wheel = in.wheel.y;
          break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
          // A held key makes SDL repeat SDL_KEYDOWN, so several KeyDown events may come before one
          // KeyUp.
          out.kind = in.type == SDL_KEYDOWN ? EventKind::KeyDown : EventKind::KeyUp;
          out.key = VirtualKey(in.key.keysym.sym);
          if (out.key == Key::kNone) continue;
          break;
        case SDL_TEXTINPUT:
          out.kind = EventKind::Text;
          // Text is UTF-8 and comes apart from the key events: pressing A without Shift typically
          // gives KeyDown with 65 and also Text "a".
          out.text = in.text.text;
          break;
        case SDL_WINDOWEVENT: {
          // Closing the last window arrives as SDL_QUIT; another window's state is not ours.
          const auto kind = WindowEventKind(in.window.event);
          if (!kind || in.window.windowID != SDL_GetWindowID(window_)) continue;
          out.kind = *kind;
          break;
        }
        default:
          continue;
      }
      queue.push_back(std::move(out));
    }
  }

 private:
  // Reads SDL's message at once, since a later SDL call may replace it.
  Status Failure(const char* what) { return Error{std::string(what) + ": " + SDL_GetError()}; }

  bool video_started_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  // Size of the current texture. Zero matches no frame that Show draws, so the first one creates
  // the texture.
  int texture_width_ = 0;
  int texture_height_ = 0;
};

}  // namespace

Result<std::unique_ptr<Window>> MakeSdl2Window(const WindowOptions& options) {
  auto window = std::make_unique<Sdl2Window>();
  // On failure the half-opened window is destroyed on return, which releases its handles; the
  // caller gets only the error text.
  if (auto opened = window->Open(options); !opened) return Error{opened.error()};
  return std::unique_ptr<Window>(std::move(window));
}

}  // namespace platform::display::internal
