// The commands that change a shown page: the lock, visibility and enable family and LW_time.
#include "sxpbrowser/commands/control_commands.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "host/engine.h"
#include "platform/clock.h"
#include "sxpbrowser/commands/lw_commands.h"
#include "sxpbrowser/commands/named_parts.h"
#include "sxpbrowser/commands/page_updates.h"
#include "sxpbrowser/pages/page_box.h"
#include "sxpbrowser/pages/zep_page.h"

namespace sxpbrowser {
namespace {

constexpr int kWaitCursor = 16;
constexpr int kTimerActionLimit = 159;  // characters of a timer action kept

// What a command does to each widget it targets.
enum class Change {
  Lock,    // click callback removed
  Show,    // visible and enabled bits set to the value
  Enable,  // enabled bit set to the value
};

void Apply(SimpleDialog* widget, Change change, bool on) {
  auto set = [&](std::uint8_t bits) {
    widget->flags = on ? (widget->flags | bits) : (widget->flags & ~bits);
  };
  switch (change) {
    case Change::Lock:
      widget->on_click = nullptr;
      break;
    case Change::Show:
      set(::engine::kVisible | ::engine::kEnabled);
      break;
    case Change::Enable:
      set(::engine::kEnabled);
      break;
  }
}

// Widgets [first, end) of the box, bounded by what the box holds: a range recorded for an
// earlier layout must never reach past the widget list.
void ApplyToRange(PageBox* box, int first, int end, Change change, bool on) {
  dynarray<SimpleDialog*>& widgets = box->dialogs->widgets;
  if (first < 0) first = 0;
  if (end > widgets.NValues) end = widgets.NValues;
  for (int k = first; k < end; ++k) {
    if (SimpleDialog* widget = widgets[k]) Apply(widget, change, on);
  }
}

// The index of the parts one command looked up, kept for the commands after it in the same list
// while no page's layout changes: an answer of thousands of commands that each name one element
// walks the page once, not once per command.
struct KeptParts {
  const ZepPage* page = nullptr;
  NamedParts::Kind kind = NamedParts::Kind::Boxes;
  std::uint64_t batch = 0;
  std::uint64_t layout = 0;
  NamedParts parts;
  bool built = false;
};

NamedParts& PartsOf(ZepPage* page, NamedParts::Kind kind) {
  static KeptParts kept;
  const std::uint64_t batch = CurrentBatch();
  const std::uint64_t layout = PageLayoutChanges();
  if (batch == 0 || !kept.built || kept.page != page || kept.kind != kind || kept.batch != batch ||
      kept.layout != layout) {
    kept.page = page;
    kept.kind = kind;
    kept.batch = batch;
    kept.layout = layout;
    kept.parts.Build(page, kind);
    kept.built = true;
  }
  return kept.parts;
}

// The widgets of each part (box or element) of the page that `names` name.
void ApplyToNamed(ZepPage* page, NamedParts::Kind kind, char** names, int count, Change change,
                  bool on) {
  static std::uint64_t commands = 0;
  const std::uint64_t command = ++commands;
  NamedParts& parts = PartsOf(page, kind);
  for (int i = 0; i < count; ++i) {
    parts.ApplyOnce(names[i], command, [&](const NamedParts::Part& part) {
      ApplyToRange(part.box, part.firstWidget, part.endWidget, change, on);
    });
  }
}

using Target = NamedParts::Kind;

// The locking commands: names from the first argument to the one before the page id.
void Lock(int argc, char** args, Target target) {
  if (argc < 2) return;
  ZepPage* page = FindPageByGid(args[argc - 1]);
  if (page == nullptr) return;
  ApplyToNamed(page, target, args, argc - 1, Change::Lock, false);
}

// The switching commands: a value, then names up to the one before the page id.
void Switch(int argc, char** args, Target target, Change change) {
  if (argc < 2) return;
  ZepPage* page = FindPageByGid(args[argc - 1]);
  if (page == nullptr) return;
  bool on = DecimalArgument(args[0]) != 0;
  ApplyToNamed(page, target, args + 1, argc - 2, change, on);
}

}  // namespace

int DecimalArgument(const char* text) {
  long long value = std::strtoll(text, nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

void LwLockall(int argc, char** args, int*) {
  SetCurPtr(kWaitCursor);
  if (argc < 1) return;
  ZepPage* page = FindPageByGid(args[argc - 1]);
  if (page == nullptr) return;
  for (int b = 0; b < page->boxCount; ++b) {
    PageBox* box = page->boxes[b];
    ApplyToRange(box, 0, BoxWidgetCount(box), Change::Lock, false);
  }
}

void LwLockbox(int argc, char** args, int*) {
  Lock(argc, args, Target::Boxes);
}

void LwLock(int argc, char** args, int*) {
  Lock(argc, args, Target::Elements);
}

void LwVisbox(int argc, char** args, int*) {
  Switch(argc, args, Target::Boxes, Change::Show);
}

void LwVis(int argc, char** args, int*) {
  Switch(argc, args, Target::Elements, Change::Show);
}

void LwEnbbox(int argc, char** args, int*) {
  Switch(argc, args, Target::Boxes, Change::Enable);
}

void LwEnb(int argc, char** args, int*) {
  Switch(argc, args, Target::Elements, Change::Enable);
}

void LwTime(int argc, char** args, int* lens) {
  if (argc < 2) return;
  ZepPage* page = FindPageByGid(args[argc - 1]);
  if (page == nullptr) return;
  std::uint32_t due =
      platform::clock::GetTickCount() + static_cast<std::uint32_t>(DecimalArgument(args[0]));
  // 0 marks an idle timer; a due tick that wraps onto it would never fire.
  if (due == 0) due = 1;
  page->timerDue[0] = static_cast<int>(due);
  int length = static_cast<int>(strnlen(args[1], static_cast<std::size_t>(lens[1])));
  if (length > kTimerActionLimit) length = kTimerActionLimit;
  std::memcpy(page->timerAction[0], args[1], static_cast<std::size_t>(length));
  page->timerAction[0][length] = '\0';
}

}  // namespace sxpbrowser
