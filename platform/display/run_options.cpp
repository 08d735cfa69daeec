// The command-line options shared by every program with a window, and the frame loop that
// applies them.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <system_error>
#include <utility>

#include "platform/display.h"

namespace platform::display {
namespace {

constexpr std::string_view kOptionNames[] = {"--frames", "--screenshot", "--screenshots",
                                             "--events"};

// The whole text must be a number: "60x" stops early and "" has no digits, so both give nullopt,
// as do negative and overflowing values. Zero is accepted.
std::optional<int> FrameCount(std::string_view text) {
  int frames = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), frames);
  if (error != std::errc() || end != text.data() + text.size() || frames < 0) return std::nullopt;
  return frames;
}

// The last branch takes any name that is not matched above as --events, so a new entry in
// kOptionNames needs its own branch here.
Status Apply(RunOptions& options, std::string_view name, const std::string& value) {
  if (name == "--frames") {
    options.frames = FrameCount(value);
    if (!options.frames) {
      return Error{"--frames needs a whole number of frames, not \"" + value + "\""};
    }
  } else if (name == "--screenshot") {
    options.screenshot = value;
  } else if (name == "--screenshots") {
    options.screenshots = value;
  } else {
    auto events = LoadEventScript(value);
    if (!events) return Error{"--events: " + events.error()};
    options.events = std::move(*events);
  }
  return Ok();
}

// Keeps letters, digits, '-' and '_' so a page name is safe as part of a file name.
std::string FileNamePart(std::string_view page) {
  std::string part;
  for (char c : page) {
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                c == '-' || c == '_';
    part += keep ? c : '_';
  }
  return part;
}

}  // namespace

// Moves the known options out of args and leaves the other arguments in their order. args is
// replaced only after all options parse, so on a bad option the caller's list is unchanged. A
// repeated option overwrites the earlier value.
Result<RunOptions> TakeRunOptions(std::vector<std::string>& args) {
  RunOptions options;
  std::vector<std::string> rest;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    bool taken = false;
    for (std::string_view name : kOptionNames) {
      std::string value;
      if (arg == name) {
        if (i + 1 >= args.size()) return Error{std::string(name) + " needs a value"};
        // Steps over the value so that it is not looked at as an argument itself.
        value = args[++i];
      } else if (arg.size() > name.size() && arg.starts_with(name) && arg[name.size()] == '=') {
        // The '=' check tells names apart that share a beginning: for "--screenshots=out", the
        // name "--screenshot" finds 's' at index 12 and is passed over.
        value = arg.substr(name.size() + 1);
      } else {
        continue;
      }
      if (auto applied = Apply(options, name, value); !applied) return Error{applied.error()};
      taken = true;
      break;
    }
    if (!taken) rest.push_back(arg);
  }
  args = std::move(rest);
  // The environment counts only when --frames was not given. A variable that is set but empty is
  // an error, not the same as unset.
  if (const char* setting = std::getenv("CASTELLAN_FRAMES"); !options.frames && setting) {
    options.frames = FrameCount(setting);
    if (!options.frames) {
      return Error{"CASTELLAN_FRAMES needs a whole number of frames, not \"" +
                   std::string(setting) + "\""};
    }
  }
  return options;
}

FrameLoop::FrameLoop(RunOptions options) : options_(std::move(options)) {}

// Call before the frame is drawn, paired with one EndFrame or EndBlankFrame, which moves the
// script on.
void FrameLoop::BeginFrame(Window& window) {
  if (awaited_page_) return;
  const auto& script = options_.events;
  // Events of frames already passed (a script that starts late) are dropped, not replayed.
  while (next_event_ < script.size() && script[next_event_].frame < script_frame_) ++next_event_;
  while (next_event_ < script.size() && script[next_event_].frame == script_frame_) {
    const ScriptedEvent& line = script[next_event_++];
    if (!line.await_page.empty()) {
      // The rest of this frame's lines follow once the page has been shown.
      awaited_page_ = line.await_page;
      return;
    }
    for (const Event& event : line.events) window.Inject(event);
  }
}

// With --screenshots, each change of page saves a picture at once, named by frame and page, such
// as 00012-menu.png. Later frames of that page only update latest_, for SaveLeftPage to compare.
Status FrameLoop::EndFrame(const Framebuffer& shown, std::string_view page) {
  Status saved = Ok();
  if (!options_.screenshots.empty()) {
    if (!last_page_ || *last_page_ != page) {
      // Must come before page_shot_ and opened_ are replaced, as it still needs those of the page
      // being left.
      saved = SaveLeftPage();
      std::error_code error;
      fs::create_directories(options_.screenshots, error);
      char number[16];
      std::snprintf(number, sizeof number, "%05d", frame_);
      std::string name = std::string(number) + (page.empty() ? "" : "-" + FileNamePart(page));
      page_shot_ = options_.screenshots / (name + ".png");
      // Both saves are tried; the first error is the one returned.
      if (Status opened = SavePng(shown, page_shot_); saved) saved = opened;
      opened_ = shown;
      last_page_ = std::string(page);
    }
    latest_ = shown;
  }
  EndScriptFrame(page);
  return saved;
}

Status FrameLoop::EndBlankFrame() {
  Status saved = Ok();
  if (!options_.screenshots.empty()) {
    saved = SaveLeftPage();
    // Forgetting the page makes it count as new if it comes back after the blank frame.
    last_page_.reset();
  }
  EndScriptFrame(std::nullopt);
  return saved;
}

// script_frame_ stands still during an await, also in the frame that ends it. With "5 await menu"
// and then "5 click 10 20", the click goes in on the frame after menu was shown, still as script
// frame 5.
void FrameLoop::EndScriptFrame(std::optional<std::string_view> page) {
  ++frame_;
  if (!awaited_page_) {
    ++script_frame_;
  } else if (page && *awaited_page_ == *page) {
    awaited_page_.reset();
  }
}

// Overwrites the page's first picture with its last one if the two differ. Taking page_shot_ away
// makes a second call do nothing.
Status FrameLoop::SaveLeftPage() {
  if (page_shot_.empty()) return Ok();
  const fs::path shot = std::exchange(page_shot_, fs::path());
  if (latest_.width() == opened_.width() && latest_.height() == opened_.height() &&
      std::ranges::equal(latest_.pixels(), opened_.pixels())) {
    return Ok();
  }
  return SavePng(latest_, shot);
}

// The page still open has had no page change to trigger its save, so it is saved here. A failure
// there does not stop the final screenshot, but its error is the one reported.
Status FrameLoop::Finish(const Framebuffer& last) {
  Status left = options_.screenshots.empty() ? Ok() : SaveLeftPage();
  if (options_.screenshot.empty()) return left;
  Status saved = SavePng(last, options_.screenshot);
  return left ? saved : left;
}

}  // namespace platform::display
