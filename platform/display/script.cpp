// Key names and the scripted-input format.
#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

#include "platform/display.h"
#include "platform/files.h"

namespace platform::display {
namespace {

// Both ranges are passed with their ends, so texts of different length are unequal. Only ASCII
// letters are folded.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return lower(x) == lower(y);
  });
}

// Several names may share a key. Keep the size in step with the list: too small does not compile,
// and too large leaves entries with an empty name, which KeyFromName would match to an empty word.
constexpr std::array<std::pair<std::string_view, int>, 23> kKeyNames{{
    {"Backspace", Key::kBackspace}, {"Tab", Key::kTab},           {"Return", Key::kReturn},
    {"Enter", Key::kReturn},        {"Shift", Key::kShift},       {"Control", Key::kControl},
    {"Ctrl", Key::kControl},        {"Alt", Key::kAlt},           {"Pause", Key::kPause},
    {"Escape", Key::kEscape},       {"Esc", Key::kEscape},        {"Space", Key::kSpace},
    {"PageUp", Key::kPageUp},       {"PageDown", Key::kPageDown}, {"End", Key::kEnd},
    {"Home", Key::kHome},           {"Left", Key::kLeft},         {"Up", Key::kUp},
    {"Right", Key::kRight},         {"Down", Key::kDown},         {"Insert", Key::kInsert},
    {"Delete", Key::kDelete},       {"Del", Key::kDelete},
}};

// Accepts a leading minus but no plus, blanks or trailing characters. An empty word gives nullopt,
// which is how ParseAction notices a missing coordinate.
std::optional<int> ParseInt(std::string_view text) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Splits off the next blank-separated word of `rest`.
std::string_view NextWord(std::string_view& rest) {
  size_t start = rest.find_first_not_of(" \t");
  if (start == std::string_view::npos) {
    rest = {};
    return {};
  }
  // Only blanks before the word are dropped; the one after it stays in rest, and the text action
  // counts on that.
  rest.remove_prefix(start);
  size_t end = rest.find_first_of(" \t");
  std::string_view word = rest.substr(0, end);
  rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
  return word;
}

Event MouseEvent(EventKind kind, int x, int y, MouseButton button) {
  Event event;
  event.kind = kind;
  event.x = x;
  event.y = y;
  event.button = button;
  return event;
}

ScriptedEvent Events(std::vector<Event> events) {
  ScriptedEvent line;
  line.events = std::move(events);
  return line;
}

// One line after its frame number; an error text when the line is bad.
Result<ScriptedEvent> ParseAction(std::string_view rest) {
  std::string_view action = NextWord(rest);
  if (action == "click" || action == "rclick" || action == "move") {
    auto x = ParseInt(NextWord(rest));
    auto y = ParseInt(NextWord(rest));
    if (!x || !y || !NextWord(rest).empty()) {
      return Error{std::string(action) + " needs two whole numbers X Y"};
    }
    if (action == "move") return Events({MouseEvent(EventKind::MouseMove, *x, *y, {})});
    auto button = action == "click" ? MouseButton::Left : MouseButton::Right;
    // A click moves the pointer first, so the program sees it at X Y before the press. All three
    // events go in within one frame.
    return Events({MouseEvent(EventKind::MouseMove, *x, *y, button),
                   MouseEvent(EventKind::MouseDown, *x, *y, button),
                   MouseEvent(EventKind::MouseUp, *x, *y, button)});
  }
  if (action == "key") {
    std::string_view name = NextWord(rest);
    int key = KeyFromName(name);
    if (key == Key::kNone || !NextWord(rest).empty()) {
      return Error{"unknown key name \"" + std::string(name) + "\""};
    }
    // A key line is a press and a release in the same frame. It makes no Text event; typed
    // characters need a text line.
    Event down;
    down.kind = EventKind::KeyDown;
    down.key = key;
    Event up = down;
    up.kind = EventKind::KeyUp;
    return Events({down, up});
  }
  if (action == "await") {
    std::string_view page = NextWord(rest);
    if (page.empty() || !NextWord(rest).empty()) return Error{"await needs one page name"};
    ScriptedEvent wait;
    // FrameLoop knows an await by its non-empty page name, hence the refusal of an empty one
    // above.
    wait.await_page = std::string(page);
    return wait;
  }
  if (action == "minimize" || action == "restore" || action == "quit") {
    if (!NextWord(rest).empty()) return Error{std::string(action) + " takes nothing after it"};
    Event window;
    window.kind = action == "minimize"  ? EventKind::Minimized
                  : action == "restore" ? EventKind::Restored
                                        : EventKind::Quit;
    return Events({window});
  }
  if (action == "text") {
    // One separator after the word; everything else, blanks included, is the text.
    Event text;
    text.kind = EventKind::Text;
    // For "text  hi" rest is "  hi" and the text becomes " hi". A bare "text" gives an empty text,
    // and the check keeps substr from throwing.
    text.text = std::string(rest.empty() ? rest : rest.substr(1));
    return Events({text});
  }
  return Error{"unknown action \"" + std::string(action) +
               "\" (use click, rclick, move, key, text, await, minimize, restore or quit)"};
}

}  // namespace

// Tries the table, then single letters and digits, then function keys. A lone "f" is therefore the
// letter, while "f5" gives kF1 + 4.
int KeyFromName(std::string_view name) {
  for (const auto& [key_name, key] : kKeyNames) {
    if (EqualsNoCase(name, key_name)) return key;
  }
  if (name.size() == 1) {
    char c = name[0];
    // Letters are known by their capital's code: 'a' is 97 and becomes 65, the same as 'A'.
    if (c >= 'a' && c <= 'z') return c - 32;
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return c;
  }
  if (name.size() >= 2 && (name[0] == 'F' || name[0] == 'f')) {
    auto number = ParseInt(name.substr(1));
    if (number && *number >= 1 && *number <= 12) return Key::kF1 + *number - 1;
  }
  return Key::kNone;
}

// Stops at the first bad line. Blank lines and '#' lines are skipped but still counted, so the
// number in an error matches the file.
Result<std::vector<ScriptedEvent>> ParseEventScript(std::string_view text) {
  std::vector<ScriptedEvent> script;
  int line_number = 0;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The last line may lack a newline; npos + 1 would wrap to 0, remove nothing and loop forever.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++line_number;
    // Files with CRLF line ends would otherwise carry the '\r' into the last word or the text.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string_view rest = line;
    std::string_view first = NextWord(rest);
    if (first.empty() || first.front() == '#') continue;
    auto frame = ParseInt(first);
    if (!frame || *frame < 0) {
      return Error{"line " + std::to_string(line_number) + ": a frame number must come first"};
    }
    auto parsed = ParseAction(rest);
    if (!parsed) return Error{"line " + std::to_string(line_number) + ": " + parsed.error()};
    parsed->frame = *frame;
    script.push_back(std::move(*parsed));
  }
  // FrameLoop walks the script with one index and needs rising frames. The sort must be stable:
  // lines of one frame keep their file order, so what follows an await stays behind it.
  std::stable_sort(script.begin(), script.end(),
                   [](const auto& a, const auto& b) { return a.frame < b.frame; });
  return script;
}

Result<std::vector<ScriptedEvent>> LoadEventScript(const fs::path& path) {
  auto text = files::ReadFile(path);
  if (!text) return Error{text.error()};
  auto script = ParseEventScript(*text);
  if (!script) return Error{path.string() + ": " + script.error()};
  return script;
}

}  // namespace platform::display
