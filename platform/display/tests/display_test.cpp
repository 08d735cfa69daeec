/*
 * Checks the picture type, PNG files, windows, key names, event scripts, run options and the frame
 * loop through their public calls. Most window tests pick the headless backend, where a test
 * injects events and reads back the last presented frame, so no screen is needed. The later tests
 * join the parts: a parsed script goes into the run options, the frame loop injects its events
 * into a window, and pictures are written and loaded again. A frame runs in a fixed order:
 * BeginFrame, polling until the queue is empty, Present, EndFrame, with Finish once after the
 * last.
 */
#include "platform/display.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <utility>

#include "platform/testing.h"

namespace platform::display {
namespace {

using platform::testing::ScopedEnv;
using platform::testing::TempDir;

TEST(Framebuffer, FillRectClipsToThePicture) {
  // The case at 3,2 reaches past two edges and keeps only the corner pixel. In the two huge cases
  // x + w matters: 2147483600 twice does not fit a 32-bit int, so a wrapped sum must not land
  // inside the picture, while -2147483600 + 2147483647 is 47, which covers all four columns and
  // gives 4 * 3 = 12.
  struct Case {
    int x, y, w, h;
    int filled;  // pixels of the 4×3 picture that end up filled
  } cases[] = {
      {1, 1, 2, 1, 2},
      {-5, -5, 100, 100, 12},
      {3, 2, 5, 5, 1},
      {4, 0, 1, 1, 0},
      {0, 3, 1, 1, 0},
      {2, 1, -3, 1, 0},
      {2147483600, 0, 2147483600, 1, 0},
      {-2147483600, 0, 2147483647, 3, 12},
  };
  for (const auto& c : cases) {
    Framebuffer frame(4, 3);
    frame.FillRect(c.x, c.y, c.w, c.h, Rgb(1, 2, 3));
    int filled = 0;
    // The whole picture is counted, so a pixel filled in the wrong row shows up as well as a
    // missing one.
    for (Pixel p : frame.pixels()) filled += p == Rgb(1, 2, 3);
    EXPECT_EQ(filled, c.filled) << c.x << "," << c.y << " " << c.w << "x" << c.h;
  }
}

// Drawing outside is dropped and reading outside gives 0, even in a picture whose background is
// another colour. Column 2 is the first one past the right edge of this 2x2 picture.
TEST(Framebuffer, GetAndSetIgnoreOutside) {
  Framebuffer frame(2, 2, Rgb(9, 9, 9));
  frame.Set(-1, 0, 1);
  frame.Set(2, 1, 1);
  frame.Set(1, 1, Rgb(200, 100, 50));
  EXPECT_EQ(frame.Get(5, 5), 0u);
  EXPECT_EQ(frame.Get(1, 1), Rgb(200, 100, 50));
  EXPECT_EQ(frame.Get(0, 0), Rgb(9, 9, 9));
}

// A frame made for overwriting may reuse the memory of one drawn on before; a frame made with a
// fill never shows what that memory held.
TEST(Framebuffer, SizesBelowZeroAreEmptyAndFilledFramesStartFilled) {
  // One negative side is enough to make the picture empty; the size must not come from a negative
  // product such as -4 * 3.
  for (auto [width, height] : {std::pair{-4, 3}, std::pair{3, -4}, std::pair{0, 0}}) {
    EXPECT_TRUE(Framebuffer(width, height).pixels().empty());
    EXPECT_TRUE(Framebuffer::ForOverwrite(width, height).pixels().empty());
  }
  // The inner block ends the dirtied frame's life before the next frames are made, so its memory
  // can be handed out again. Several rounds give that reuse more chances to happen.
  for (int round = 0; round < 3; ++round) {
    {
      Framebuffer used = Framebuffer::ForOverwrite(64, 48);
      ASSERT_EQ(used.pixels().size(), 64u * 48u);
      used.Fill(Rgb(0xAB, 0xCD, 0xEF));
    }
    Framebuffer fresh(64, 48);
    // Without a fill argument the pixels start as 0, not merely as some uniform colour.
    EXPECT_EQ(std::count(fresh.pixels().begin(), fresh.pixels().end(), 0u), 64 * 48);
    Framebuffer filled(64, 48, Rgb(1, 2, 3));
    EXPECT_EQ(std::count(filled.pixels().begin(), filled.pixels().end(), Rgb(1, 2, 3)), 64 * 48);
  }
}

TEST(Png, RoundTripKeepsEveryPixel) {
  TempDir dir;
  Framebuffer frame(5, 4);
  for (int y = 0; y < 4; ++y) {
    // Each channel follows its own formula, so swapped channels, rows or columns would not compare
    // equal. All values fit a byte: the last pixel, x = 4 and y = 3, is 200, 180, 243.
    for (int x = 0; x < 5; ++x) frame.Set(x, y, Rgb(x * 50, y * 60, 255 - x * y));
  }
  ASSERT_TRUE(SavePng(frame, dir / "a.png"));
  auto back = LoadPng(dir / "a.png");
  ASSERT_TRUE(back) << back.error();
  // The size is asserted before the pixels are compared, because std::equal gets no end for the
  // second range and would read past a smaller picture.
  ASSERT_EQ(back->width(), 5);
  ASSERT_EQ(back->height(), 4);
  EXPECT_TRUE(std::equal(frame.pixels().begin(), frame.pixels().end(), back->pixels().begin()));
}

// Saving a picture without pixels must fail and leave no file behind. Loading fails alike for
// foreign bytes and for a missing file.
TEST(Png, RejectsEmptyPictureAndNonPngFile) {
  TempDir dir;
  EXPECT_FALSE(SavePng(Framebuffer(), dir / "empty.png"));
  EXPECT_FALSE(std::filesystem::exists(dir / "empty.png"));
  platform::testing::WriteBytes(dir / "bad.png", "not a picture at all");
  EXPECT_FALSE(LoadPng(dir / "bad.png"));
  EXPECT_FALSE(LoadPng(dir / "missing.png"));
}

TEST(Backend, ChosenFromEnvironment) {
  {
    ScopedEnv display("CASTELLAN_DISPLAY", "headless");
    EXPECT_EQ(ChosenBackend().value(), "headless");
  }
  {
    ScopedEnv display("CASTELLAN_DISPLAY", "sdl2");
    EXPECT_EQ(ChosenBackend().value(), "sdl2");
  }
  {
    // An unknown name is an error and does not fall back to a default, so a misspelt setting is
    // noticed.
    ScopedEnv display("CASTELLAN_DISPLAY", "vga");
    EXPECT_FALSE(ChosenBackend());
  }
  {
    // With no explicit choice the answer depends on DISPLAY and WAYLAND_DISPLAY. Both have to be
    // cleared here, or a run inside a desktop session would get "sdl2".
    ScopedEnv display("CASTELLAN_DISPLAY", std::nullopt);
    ScopedEnv x11("DISPLAY", std::nullopt);
    ScopedEnv wayland("WAYLAND_DISPLAY", std::nullopt);
    EXPECT_EQ(ChosenBackend().value(), "headless");
  }
}

// A frame handed over is kept as it is and the one kept before comes back; a frame presented by
// reference is copied, so the caller's later drawing does not reach the kept frame.
TEST(Window, PresentedFramesAreKeptCopiedOrHandedOver) {
  ScopedEnv display("CASTELLAN_DISPLAY", "headless");
  auto window = OpenWindow({"test", 8, 6});
  ASSERT_TRUE(window) << window.error();
  Window& shown = **window;

  // A temporary selects the overload that swaps frames. Nothing was kept before the first call, so
  // an empty frame comes back.
  Framebuffer back = shown.Present(Framebuffer(8, 6, Rgb(1, 1, 1)));
  EXPECT_TRUE(back.pixels().empty());
  EXPECT_EQ(shown.last_presented().Get(7, 5), Rgb(1, 1, 1));

  // A frame need not have the window's size: 4x3 goes into an 8x6 window and is kept as 4x3, while
  // the earlier 8x6 frame returns with its pixels.
  back = shown.Present(Framebuffer(4, 3, Rgb(2, 2, 2)));
  EXPECT_EQ(back.width(), 8);
  EXPECT_EQ(back.Get(7, 5), Rgb(1, 1, 1));
  EXPECT_EQ(shown.last_presented().width(), 4);
  EXPECT_EQ(shown.last_presented().Get(3, 2), Rgb(2, 2, 2));

  // A named frame selects the copying overload, so filling it with another colour afterwards
  // leaves the kept one at 1, 1, 1.
  shown.Present(back);
  back.Fill(Rgb(3, 3, 3));
  EXPECT_EQ(shown.last_presented().Get(7, 5), Rgb(1, 1, 1));
}

TEST(Window, HeadlessKeepsPresentedFrameAndQueuesInjectedEvents) {
  ScopedEnv display("CASTELLAN_DISPLAY", "headless");
  auto window = OpenWindow({"test", 8, 6});
  ASSERT_TRUE(window) << window.error();
  EXPECT_EQ((*window)->backend(), "headless");
  EXPECT_FALSE((*window)->PollEvent());

  Framebuffer frame(8, 6, Rgb(10, 20, 30));
  (*window)->Present(frame);
  EXPECT_EQ((*window)->last_presented().Get(7, 5), Rgb(10, 20, 30));

  // Both events are queued before the first poll, which shows that they leave in the order they
  // came and keep their own fields.
  Event first;
  first.kind = EventKind::MouseDown;
  first.x = 3;
  Event second;
  second.kind = EventKind::Text;
  second.text = "hi";
  (*window)->Inject(first);
  (*window)->Inject(second);
  auto a = (*window)->PollEvent();
  auto b = (*window)->PollEvent();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->kind, EventKind::MouseDown);
  EXPECT_EQ(a->x, 3);
  EXPECT_EQ(b->text, "hi");
  // Each poll removes the event it returns, so after two polls nothing is left.
  EXPECT_FALSE((*window)->PollEvent());
}

// A SIGTERM is one Quit for every window, those opened later included; the second ends the
// process. In a child process, since the first SIGTERM uses up the handler.
TEST(Window, TerminationIsAQuitOfEveryWindow) {
  ScopedEnv display("CASTELLAN_DISPLAY", "headless");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child leaves through _exit on every path, so it never goes on to run the remaining tests
  // or the parent's exit handlers. The codes 10 to 13 tell which step failed.
  if (child == 0) {
    // Empties the window's queue and returns how many Quit events were in it, so a second call
    // counts only what arrived since.
    auto quits = [](Window& window) {
      int count = 0;
      while (auto event = window.PollEvent()) count += event->kind == EventKind::Quit;
      return count;
    };
    auto first = OpenWindow({"first", 8, 6});
    if (!first || quits(**first) != 0) ::_exit(10);
    ::raise(SIGTERM);
    // raise returns after the handler has run, so the count is already up. The left call must find
    // one Quit and the right one none, since a window remembers the count it has answered.
    if (quits(**first) != 1 || quits(**first) != 0) ::_exit(11);
    // Opened after the signal, this window must still report the Quit it did not witness.
    auto later = OpenWindow({"later", 8, 6});
    if (!later || quits(**later) != 1) ::_exit(12);
    ::raise(SIGTERM);
    ::_exit(13);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Code 13 would mean that the process survived the second SIGTERM; death by signal shows that
  // the default action was back in force.
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit code " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

// Letters and digits map to their character codes, letters in upper case, and the function keys
// are consecutive, so F12 is kF1 + 11. Names outside the table, F13 and the empty name included,
// give kNone.
TEST(Keys, NamesWithoutRegardToCase) {
  EXPECT_EQ(KeyFromName("Return"), Key::kReturn);
  EXPECT_EQ(KeyFromName("enter"), Key::kReturn);
  EXPECT_EQ(KeyFromName("ESCAPE"), Key::kEscape);
  EXPECT_EQ(KeyFromName("pagedown"), Key::kPageDown);
  EXPECT_EQ(KeyFromName("a"), 'A');
  EXPECT_EQ(KeyFromName("7"), '7');
  EXPECT_EQ(KeyFromName("F12"), Key::kF1 + 11);
  EXPECT_EQ(KeyFromName("F13"), Key::kNone);
  EXPECT_EQ(KeyFromName("Hyper"), Key::kNone);
  EXPECT_EQ(KeyFromName(""), Key::kNone);
}

TEST(EventScript, ParsesEveryActionSortedByFrame) {
  auto script = ParseEventScript(
      "# a comment\n"
      "5 click 10 20\r\n"
      "\n"
      "  2 text hello  world\n"
      "2 key Tab\n"
      "0 move 1 2\n"
      "9 rclick 3 4\n"
      "10 minimize\n"
      "11 restore\n"
      "12 quit\n");
  ASSERT_TRUE(script) << script.error();
  // Ten lines of comment, blank and action text yield eight steps. The two steps of frame 2 keep
  // their order in the text, so the text step comes before the key step.
  ASSERT_EQ(script->size(), 8u);
  const auto& s = *script;
  EXPECT_EQ(s[0].frame, 0);
  EXPECT_EQ(s[0].events[0].kind, EventKind::MouseMove);
  // Only the blanks before the words are dropped; the double space inside the text survives.
  EXPECT_EQ(s[1].events[0].text, "hello  world");
  EXPECT_EQ(s[2].events[0].kind, EventKind::KeyDown);
  EXPECT_EQ(s[2].events[0].key, Key::kTab);
  EXPECT_EQ(s[2].events[1].kind, EventKind::KeyUp);
  EXPECT_EQ(s[3].frame, 5);
  // A click expands into a move to the spot, a press and a release, and a key into a press and a
  // release.
  ASSERT_EQ(s[3].events.size(), 3u);
  EXPECT_EQ(s[3].events[1].kind, EventKind::MouseDown);
  EXPECT_EQ(s[3].events[1].x, 10);
  EXPECT_EQ(s[3].events[2].kind, EventKind::MouseUp);
  EXPECT_EQ(s[4].events[1].button, MouseButton::Right);
  EXPECT_EQ(s[5].events.at(0).kind, EventKind::Minimized);
  EXPECT_EQ(s[6].events.at(0).kind, EventKind::Restored);
  EXPECT_EQ(s[7].events.at(0).kind, EventKind::Quit);
}

TEST(EventScript, NamesTheBadLine) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"1 click 2\n", "line 1: click needs"},
      {"1 move 2 3\nx click 1 1\n", "line 2: a frame number"},
      {"-1 move 2 3\n", "line 1: a frame number"},
      {"\n\n4 key Hyper\n", "line 3: unknown key"},
      {"1 wave 2 3\n", "line 1: unknown action"},
      {"1 click 2 3 4\n", "line 1: click needs"},
      {"1 await\n", "line 1: await needs"},
      {"1 await a b\n", "line 1: await needs"},
      {"1 quit now\n", "line 1: quit takes nothing"},
  };
  for (const auto& c : cases) {
    auto script = ParseEventScript(c.text);
    ASSERT_FALSE(script) << c.text;
    // Only the start of the message is fixed, so the wording after it may change freely.
    EXPECT_TRUE(script.error().starts_with(c.message)) << script.error();
  }
}

TEST(RunOptions, TakesItsOptionsAndLeavesTheRest) {
  TempDir dir;
  platform::testing::WriteBytes(dir / "ev.txt", "1 click 5 6\n");
  // Values may follow as a separate argument or after "=". The unknown options keep their order,
  // and "--click" is left to the program although "click" is also a script action.
  std::vector<std::string> args{"--open",
                                "x",
                                "--frames",
                                "3",
                                "--screenshot=" + (dir / "s.png").string(),
                                "--events",
                                (dir / "ev.txt").string(),
                                "--click",
                                "1,2@0"};
  auto options = TakeRunOptions(args);
  ASSERT_TRUE(options) << options.error();
  EXPECT_EQ(options->frames, 3);
  EXPECT_EQ(options->screenshot, dir / "s.png");
  // One script line makes one step, however many events it expands into.
  ASSERT_EQ(options->events.size(), 1u);
  EXPECT_EQ(args, (std::vector<std::string>{"--open", "x", "--click", "1,2@0"}));
}

// The command line wins over the environment, and an environment value that is not a number is an
// error, not "no limit".
TEST(RunOptions, FrameLimitFromTheEnvironmentUnlessGiven) {
  ScopedEnv limit("CASTELLAN_FRAMES", "7");
  std::vector<std::string> none;
  EXPECT_EQ(TakeRunOptions(none).value().frames, 7);
  std::vector<std::string> given{"--frames", "2"};
  EXPECT_EQ(TakeRunOptions(given).value().frames, 2);
  ScopedEnv bad("CASTELLAN_FRAMES", "many");
  EXPECT_FALSE(TakeRunOptions(none));
}

TEST(RunOptions, RejectsBadValues) {
  // The loop takes each list by value because list elements are const, while TakeRunOptions
  // removes what it recognises from its argument.
  for (std::vector<std::string> args :
       {std::vector<std::string>{"--frames"}, std::vector<std::string>{"--frames", "two"},
        std::vector<std::string>{"--frames=-1"},
        std::vector<std::string>{"--events", "/nonexistent/e"}}) {
    EXPECT_FALSE(TakeRunOptions(args)) << args[0];
  }
}

TEST(FrameLoop, InjectsEventsInTheirFrameAndSavesScreenshots) {
  TempDir dir;
  RunOptions options;
  options.frames = 4;
  options.screenshot = dir / "last.png";
  options.screenshots = dir / "shots";
  options.events = ParseEventScript("1 click 5 6\n3 key Escape\n").value();
  FrameLoop loop(std::move(options));
  auto window = OpenWindowOn("headless", {"t", 4, 4}).value();

  std::vector<std::pair<int, EventKind>> seen;
  // Indexed by frame number. The name changes at frame 2, so pictures are expected for frames 0
  // and 2.
  const char* pages[] = {"start", "start", "next page", "next page"};
  Framebuffer frame(4, 4);
  while (loop.Running()) {
    loop.BeginFrame(*window);
    while (auto event = window->PollEvent()) seen.push_back({loop.frame(), event->kind});
    // The blue value encodes the frame, 0, 10, 20 and 30, so a saved picture tells which frame it
    // came from.
    frame.Fill(Rgb(0, 0, loop.frame() * 10));
    window->Present(frame);
    ASSERT_TRUE(loop.EndFrame(frame, pages[loop.frame()]));
  }
  ASSERT_TRUE(loop.Finish(frame));

  EXPECT_EQ(loop.frame(), 4);
  // Three events come from the click in frame 1 and two from the key in frame 3.
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[0], (std::pair{1, EventKind::MouseMove}));
  EXPECT_EQ(seen[2], (std::pair{1, EventKind::MouseUp}));
  EXPECT_EQ(seen[3], (std::pair{3, EventKind::KeyDown}));
  EXPECT_TRUE(std::filesystem::exists(dir / "shots" / "00000-start.png"));
  // File names hold the frame in five digits and the page name with its space turned into an
  // underscore.
  EXPECT_TRUE(std::filesystem::exists(dir / "shots" / "00002-next_page.png"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "shots"), {}), 2);
  EXPECT_EQ(LoadPng(dir / "last.png").value().Get(0, 0), Rgb(0, 0, 30));
}

// Each page's picture shows the page as it was left: its last frame replaces the first when they
// differ, on a change of page, on a blank frame and at the end; a page that never changed keeps
// its first picture untouched, and a blank frame is never saved.
TEST(FrameLoop, EachPagesPictureShowsItsLastFrame) {
  TempDir dir;
  RunOptions options;
  options.screenshots = dir / "shots";
  FrameLoop loop(std::move(options));
  struct Step {
    const char* page;  // nullptr: a blank frame
    Pixel colour;
  };
  // The loop numbers these frames 0 to 7. A picture keeps the number of its page's first frame, so
  // "form" stays 00000 although its content comes from frame 2, and the blank frame 5 still
  // counts, which makes "typed" 00006.
  const Step steps[] = {{"form", Rgb(1, 0, 0)},  {"form", Rgb(2, 0, 0)},  {"form", Rgb(3, 0, 0)},
                        {"still", Rgb(4, 0, 0)}, {"still", Rgb(4, 0, 0)}, {nullptr, Rgb(5, 0, 0)},
                        {"typed", Rgb(6, 0, 0)}, {"typed", Rgb(7, 0, 0)}};
  Framebuffer frame(2, 2);
  for (const Step& step : steps) {
    frame.Fill(step.colour);
    ASSERT_TRUE(step.page ? loop.EndFrame(frame, step.page) : loop.EndBlankFrame());
  }
  const fs::path still = dir / "shots" / "00003-still.png";
  // Taken before Finish, so that a needless rewrite at the end would change the time.
  const auto still_written = fs::last_write_time(still);
  ASSERT_TRUE(loop.Finish(frame));

  // The map makes the comparison independent of directory order, and a saved blank frame would
  // appear as an extra entry.
  std::map<std::string, Pixel> shots;
  for (const auto& entry : fs::directory_iterator(dir / "shots"))
    shots[entry.path().filename().string()] = LoadPng(entry.path()).value().Get(1, 1);
  EXPECT_EQ(shots, (std::map<std::string, Pixel>{{"00000-form.png", Rgb(3, 0, 0)},
                                                 {"00003-still.png", Rgb(4, 0, 0)},
                                                 {"00006-typed.png", Rgb(7, 0, 0)}}));
  EXPECT_EQ(fs::last_write_time(still), still_written) << "an unchanged page is not saved again";
}

}  // namespace
}  // namespace platform::display

namespace platform::display {
namespace {

// SDL's offscreen video driver runs the sdl2 backend's whole path without a screen.
TEST(Window, Sdl2BackendPresentsOffscreen) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "SDL's run-time loaded system libraries leak, out of reach of the leak checker";
#endif
  // The variables must be in place before the window opens, since SDL reads them when it starts
  // its video and renderer.
  platform::testing::ScopedEnv driver("SDL_VIDEODRIVER", "offscreen");
  // The software renderer needs no GL driver on the machine.
  platform::testing::ScopedEnv renderer("SDL_RENDER_DRIVER", "software");
  auto window = OpenWindowOn("sdl2", {"offscreen test", 32, 24});
  // OpenWindowOn does not fall back to headless as OpenWindow can, so a failure is visible here
  // and skips the test.
  if (!window) GTEST_SKIP() << "SDL cannot open an offscreen window here: " << window.error();
  EXPECT_EQ((*window)->backend(), "sdl2");
  Framebuffer frame(32, 24, Rgb(1, 2, 3));
  (*window)->Present(frame);
  EXPECT_EQ((*window)->last_presented().Get(31, 23), Rgb(1, 2, 3));
  while ((*window)->PollEvent()) {
  }
}

// The script waits at an "await" line until the page is shown, however many frames that takes,
// and goes on with the rest of that frame's lines right after.
TEST(FrameLoop, AwaitHoldsTheScriptUntilThePageIsShown) {
  RunOptions options;
  options.frames = 9;
  options.events = ParseEventScript("1 await done\n1 key A\n2 key B\n").value();
  FrameLoop loop(std::move(options));
  auto window = OpenWindowOn("headless", {"t", 4, 4}).value();
  std::vector<std::pair<int, int>> keys;  // frame shown, key
  const Framebuffer frame(4, 4);
  while (loop.Running()) {
    loop.BeginFrame(*window);
    while (auto event = window->PollEvent()) {
      if (event->kind == EventKind::KeyDown) keys.push_back({loop.frame(), event->key});
    }
    ASSERT_TRUE(loop.EndFrame(frame, loop.frame() >= 5 ? "done" : "working"));
  }
  // "done" is first shown in frame 5, so the key of script frame 1 arrives in frame 6 and that of
  // script frame 2 in frame 7.
  EXPECT_EQ(keys, (std::vector<std::pair<int, int>>{{6, 'A'}, {7, 'B'}}));
  // The script's clock stood still for five of the nine frames: 9 - 5 = 4.
  EXPECT_EQ(loop.script_frame(), 4);
}

}  // namespace
}  // namespace platform::display
