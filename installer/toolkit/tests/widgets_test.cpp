/*
 * Drives the widgets as the installer's screen would: a test places children on a page, builds it,
 * sends mouse and key codes, then inspects fields or pixels of the back buffer. Codes travel from
 * the page to its children, and a handler registered on the page runs when its child answers true.
 * The mouse position lives in globals and button or key state in the fixture's host, so both
 * outlast a call and influence later ones. Widgets that load pictures or text find them in files
 * the test has written beforehand.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "installer/toolkit/testing/fixed_metric_rasterizer.h"
#include "installer/toolkit/tests/screen_fixture.h"
#include "installer/toolkit/ui_check_box.h"
#include "installer/toolkit/ui_edit_box.h"
#include "installer/toolkit/ui_menu.h"
#include "installer/toolkit/ui_progress_bar.h"
#include "installer/toolkit/ui_text_view.h"
#include "installer/toolkit/ui_widget.h"
#include "platform/clock.h"

namespace installer::toolkit {
namespace {

using testing::Bgr;
using testing::FixedMetricRasterizer;
using testing::ScreenTest;
using testing::Solid;

// The colour of the cleared back buffer, so a pixel that equals it was not drawn on.
constexpr Bgr kBlack{0, 0, 0};

// Gives the new widget to `parent`, which owns it from then on; the returned pointer is good only
// while the parent lives. Children receive events in the order they were placed.
template <class T>
T* Place(UiWidget& parent, int x, int y, int width, int height) {
  auto widget = std::make_unique<T>();
  widget->x = x;
  widget->y = y;
  widget->width = width;
  widget->height = height;
  return parent.AddChild(std::move(widget));
}

// Mouse takes only a code, so the position goes through the globals first. It stays there after
// the call, and a later Draw or Mouse sees it.
void MouseAt(UiWidget& widget, int x, int y, int code, bool* result = nullptr) {
  g_MouseX = x;
  g_MouseY = y;
  const bool r = widget.Mouse(code);
  if (result) *result = r;
}

// A widget whose answers the test chooses and which counts what reaches it.
class Probe : public UiWidget {
 public:
  // Mouse and key codes land in the same list, in order of arrival.
  bool Mouse(int code) override {
    codes.push_back(code);
    return answer;
  }
  bool Key(int code) override {
    codes.push_back(code);
    return answer;
  }
  bool answer = true;
  std::vector<int> codes;
};

// Supplies one font for all text widgets. They are given its address, not a copy, so it must
// outlive their use of it.
class Widgets : public ScreenTest {
 protected:
  Widgets() : rasterizer_(10, 12) { font_.CreateFrom(rasterizer_, UiColor(1, 1, 1, 1)); }

  FixedMetricRasterizer rasterizer_;  // every character 10 x 12
  UiFont font_;
};

// Hit areas include their far edges: a region at 10 with size 20 still takes a click at 30, and
// one at 30 with size 5 ends at 35, so 36 misses. This differs from drawing, where a width of 20
// covers 20 pixels. Both handlers run on the shared corner, so the first hit does not end the
// search.
TEST_F(Widgets, MouseReachesEveryChildUnderThePointInOrder) {
  UiPage page;
  std::vector<std::string> ran;
  auto* first = Place<UiClickRegion>(page, 10, 10, 20, 20);
  auto* second = Place<UiClickRegion>(page, 30, 30, 5, 5);
  auto* elsewhere = Place<UiClickRegion>(page, 100, 100, 5, 5);
  second->active = false;  // inactive children are hit all the same
  page.SetHandler(*first, [&](UiWidget&) {
    ran.push_back("first");
    return true;
  });
  page.SetHandler(*second, [&](UiWidget&) {
    ran.push_back("second");
    return true;
  });
  page.SetHandler(*elsewhere, [&](UiWidget&) {
    ran.push_back("elsewhere");
    return true;
  });

  // Starts as true so that the expected false must come from the call.
  bool result = true;
  MouseAt(page, 30, 30, mouse::kLeftDown, &result);
  EXPECT_FALSE(result) << "a press does not run a region's handler";
  EXPECT_TRUE(ran.empty());

  MouseAt(page, 30, 30, mouse::kLeftUp, &result);  // the first's far corner, the second's near
  EXPECT_TRUE(result);
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));

  ran.clear();
  MouseAt(page, 36, 30, mouse::kLeftUp, &result);
  EXPECT_FALSE(result);
  EXPECT_TRUE(ran.empty());
}

// The three probes overlap completely, so one event reaches them all and only their answers and
// handlers make the difference. The second handler adds 100, which makes a wrong call easy to tell
// from a repeated one.
TEST_F(Widgets, HandlersRunOnlyForChildrenThatAnswerTrue) {
  UiPage page;
  int ran = 0;
  auto* yes = Place<Probe>(page, 0, 0, 10, 10);
  auto* no = Place<Probe>(page, 0, 0, 10, 10);
  auto* no_handler = Place<Probe>(page, 0, 0, 10, 10);
  no->answer = false;
  page.SetHandler(*yes, [&](UiWidget& child) {
    EXPECT_EQ(&child, yes);
    ++ran;
    return true;
  });
  page.SetHandler(*no, [&](UiWidget&) {
    ran += 100;
    return true;
  });
  EXPECT_EQ(no_handler->handler_index, UiWidget::kNoHandler);
  // Handlers are numbered in the order they are registered, not by the child's place in the page.
  EXPECT_EQ(yes->handler_index, 0);
  EXPECT_EQ(no->handler_index, 1);

  EXPECT_TRUE(page.Key('k'));
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(no_handler->codes, (std::vector<int>{'k'}));

  yes->answer = false;
  EXPECT_FALSE(page.Key('k')) << "a child that answers true without a handler does not count";
  // Sent without MouseAt, so it needs the pointer to be within the probes' 0 to 10 square already.
  EXPECT_TRUE(page.Mouse(mouse::kMove)) << "for the mouse it does";
  EXPECT_EQ(ran, 1);
}

TEST_F(Widgets, DrawBuildAndUpdateVisitChildren) {
  UiPage page;
  WritePicture("pic.tga", Solid(4, 4, kFormatBgr, {1, 2, 3}));
  ASSERT_TRUE(page.AddImage("pic.tga"));
  // A picture that cannot be read adds no child, which the count of one confirms.
  EXPECT_FALSE(page.AddImage("missing.tga"));
  ASSERT_EQ(page.children().size(), 1u);
  auto* image = static_cast<UiImage*>(page.children()[0].get());
  EXPECT_EQ(image->parent(), &page);
  image->x = 20;
  image->y = 30;
  EXPECT_TRUE(page.Draw());
  EXPECT_EQ(Screen(20, 30), (Bgr{1, 2, 3}));
  EXPECT_EQ(Screen(24, 30), kBlack);

  // Drawing does not wipe what is already there, so without this the earlier picture would still
  // be seen.
  g_MainScreen.back_buffer().Clear();
  image->active = false;
  // With its only child inactive the page has drawn nothing and says so.
  EXPECT_FALSE(page.Draw());
  EXPECT_EQ(Screen(20, 30), kBlack);

  image->active = true;
  image->alpha = 0.0f;
  page.Draw();
  EXPECT_EQ(Screen(20, 30), kBlack) << "alpha 0 draws nothing";
}

// The group refers to items that the page owns and holds one of them, or null, as hovered. The
// items span y 10 to 30 and 40 to 60, so y 35 falls in the gap between them.
TEST_F(Widgets, HoverGroupHighlightsTheFirstItemUnderTheMouse) {
  UiPage page;
  auto* one = Place<UiClickRegion>(page, 10, 10, 40, 20);
  auto* two = Place<UiClickRegion>(page, 10, 40, 40, 20);
  one->image = Solid(10, 6, kFormatBgr, {0, 0, 200});
  two->image = Solid(10, 6, kFormatBgr, {0, 200, 0});
  auto* group = Place<UiHoverGroup>(page, 0, 0, 100, 70);
  // Order counts: the group picks the first item that contains the pointer.
  group->items = {one, two};

  bool result = false;
  MouseAt(*group, 20, 45, mouse::kMove, &result);
  EXPECT_TRUE(result);
  EXPECT_EQ(group->hovered, two);
  MouseAt(*group, 20, 35, mouse::kLeftUp, &result);
  EXPECT_FALSE(result);
  EXPECT_EQ(group->hovered, two) << "only moves change the hovered item";
  MouseAt(*group, 20, 35, mouse::kMove, &result);
  EXPECT_FALSE(result);
  EXPECT_EQ(group->hovered, nullptr);

  MouseAt(*group, 10, 10, mouse::kMove);  // the first item's corner
  EXPECT_EQ(group->hovered, one);
  EXPECT_TRUE(group->Draw());
  // Centred: x = 10 + 40 / 2 - 10 / 2 = 25, y = 10 + 20 / 2 - 6 / 2 = 17.
  EXPECT_EQ(Screen(25, 17), (Bgr{0, 0, 200}));
  // The picture's last pixel: 25 + 10 - 1 = 34 and 17 + 6 - 1 = 22. The two checks after it lie
  // just outside.
  EXPECT_EQ(Screen(34, 22), (Bgr{0, 0, 200}));
  EXPECT_EQ(Screen(24, 17), kBlack);
  EXPECT_EQ(Screen(35, 22), kBlack);
  EXPECT_EQ(g_MainScreen.clip(), (UiRect{0, 0, 550, 440})) << "the clip is reset";

  g_MainScreen.back_buffer().Clear();
  // Written directly, without a move event, so `hovered` still names an item. Draw has to check
  // the pointer against the group itself.
  g_MouseX = 200;  // outside the group, with an item still hovered
  EXPECT_FALSE(group->Draw());
  EXPECT_EQ(Screen(25, 17), kBlack);
}

class TextView : public Widgets {
 protected:
  // A text view at (20, 20, 300, 100) over the lines, built.
  UiTextView* MakeView(UiPage& page, const std::string& text) {
    // The order here is required. The file must exist and the font must be set before LoadText,
    // which wraps by glyph width and fails without a font; Build then sizes the scroll bar from
    // the finished lines.
    platform::testing::WriteBytes(dir_ / "text.txt", text);
    auto* view = Place<UiTextView>(page, 20, 20, 300, 100);
    view->SetFont(&font_);
    EXPECT_TRUE(view->LoadText("text.txt"));
    page.Build();
    return view;
  }
};

TEST_F(TextView, LoadTextKeepsLinesAsTheFileHasThem) {
  UiPage page;
  auto* view = MakeView(page, "one\r\ntwo\nthree\n");
  // A carriage return and line feed pair becomes one line feed, and that line feed stays part of
  // the line.
  EXPECT_EQ(view->lines(), (std::vector<std::string>{"one\n", "two\n", "three\n"}));

  // The file is there this time, so the missing font alone causes the refusal.
  UiTextView no_font;
  EXPECT_FALSE(no_font.LoadText("text.txt"));
  EXPECT_FALSE(no_font.Draw());
  UiTextView missing;
  missing.SetFont(&font_);
  EXPECT_FALSE(missing.LoadText("missing.txt"));
  EXPECT_TRUE(missing.lines().empty());
}

TEST_F(TextView, LongLinesAreReadInPiecesAndWrapped) {
  UiPage page;
  // 1500 characters without a line break: pieces of 1023 and 477, each wrapped at 300 - 50
  // pixels (24 characters of 10 pixels are too many: 240 + 50 >= 300).
  auto* view = MakeView(page, std::string(1500, 'x'));
  // A chunk too wide for the view still moves to a new line, which leaves an empty one before it.
  // Two pieces thus make four lines, with the text at 1 and 3.
  ASSERT_EQ(view->lines().size(), 4u) << "each piece: an empty line, then the long chunk";
  EXPECT_EQ(view->lines()[1].size(), 1023u);
  EXPECT_EQ(view->lines()[3].size(), 477u);

  UiPage words;
  std::string text;
  // Four chunks take 200 pixels, and 200 + 50 stays below 300; a fifth would make 250 + 50 = 300,
  // which breaks. Ten chunks therefore fall into 4, 4 and 2.
  for (int i = 0; i < 10; ++i) text += "abcd ";  // chunks of 50 pixels: four to a line
  auto* wrapped = MakeView(words, text + "\n");
  EXPECT_EQ(wrapped->lines(), (std::vector<std::string>{"abcd abcd abcd abcd ",
                                                        "abcd abcd abcd abcd ", "abcd abcd \n"}));
}

TEST_F(TextView, BuildSizesTheScrollBarToTheText) {
  UiPage page;
  auto* view = MakeView(page, "a\nb\nc\n");
  EXPECT_EQ(view->inner(), (UiRect{35, 30, 245, 80}));
  UiScrollBar* bar = view->scroll_bar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ((UiRect{bar->x, bar->y, bar->width, bar->height}), (UiRect{300, 20, 22, 100}));
  // Three lines of 12 pixels, scrolled one line at a time. The ratio compares the view's full
  // height of 100, not the inner 80, with these 36, and a value above 1 means that the text fits.
  EXPECT_EQ(bar->content_size, 36);
  EXPECT_EQ(bar->step, 12);
  EXPECT_EQ(bar->view_size, 100);
  EXPECT_FLOAT_EQ(bar->visible_ratio, 100.0f / 36.0f);
  EXPECT_EQ(
      (UiRect{bar->up_arrow->x, bar->up_arrow->y, bar->up_arrow->width, bar->up_arrow->height}),
      (UiRect{300, 20, 22, 21}));
  // The lower arrow is 21 high as well and ends flush with the view: 20 + 100 - 21 = 99.
  EXPECT_EQ(bar->down_arrow->y, 99);
  EXPECT_EQ(
      (UiRect{bar->scroller->x, bar->scroller->y, bar->scroller->width, bar->scroller->height}),
      (UiRect{300, 47, 22, 47}));
  EXPECT_FLOAT_EQ(bar->scroller->visible_ratio, bar->visible_ratio);

  UiPage empty_page;
  auto* empty = MakeView(empty_page, "");
  // The content size divides both the ratio and the step, so 0 would spoil either.
  EXPECT_EQ(empty->scroll_bar()->content_size, 1) << "never 0";
}

// The ratio is 100 / 36 here, so there is nothing to scroll to and the position must stay at 0
// whichever arrow is pressed.
TEST_F(TextView, TextThatFitsNeverScrolls) {
  UiPage page;
  auto* view = MakeView(page, "a\nb\nc\n");
  MouseAt(page, 305, 110, mouse::kLeftUp);  // the down arrow
  MouseAt(page, 305, 25, mouse::kLeftUp);   // the up arrow
  MouseAt(page, 305, 110, mouse::kLeftUp);
  EXPECT_EQ(view->scroll_bar()->position, 0.0f);
}

// Position is a fraction of the content, 100 * 12 = 1200 pixels, so a click moves it by 12 / 1200
// = 0.01. The end lies at 1.01 - 0.0833, about 0.927, reached after 93 clicks; the other 107 must
// not push it further.
TEST_F(TextView, DownArrowStopsAtTheEnd) {
  UiPage page;
  std::string text;
  for (int i = 0; i < 100; ++i) text += "line\n";
  auto* view = MakeView(page, text);
  UiScrollBar* bar = view->scroll_bar();
  for (int i = 0; i < 200; ++i) MouseAt(page, 305, 110, mouse::kLeftUp);
  EXPECT_FLOAT_EQ(bar->position, 1.01f - 100.0f / 1200.0f);
  EXPECT_EQ(bar->scroller->position, bar->position);
  // One step up from the exact end shows that surplus clicks were not stored up.
  MouseAt(page, 305, 25, mouse::kLeftUp);
  EXPECT_FLOAT_EQ(bar->position, 1.01f - 100.0f / 1200.0f - 12.0f / 1200.0f);
}

TEST_F(TextView, DrawStartsAtTheScrolledLineAndOffset) {
  UiPage page;
  std::string text;
  // Line i holds i characters, so the right edge of a drawn line tells which line it is.
  for (int i = 1; i <= 20; ++i) text += std::string(static_cast<std::size_t>(i), 'x') + "\n";
  auto* view = MakeView(page, text);
  // Set directly on the bar, so Draw must work from the bar's position alone. The line at index 2
  // begins at y 24 and is cut at 30, which is why the row above the inner rectangle has to stay
  // black.
  view->scroll_bar()->position = 2.5f / 20.0f;  // p = 2.5: line 2 (3 x) from 6 pixels above
  EXPECT_TRUE(view->Draw());
  const int left = 35;
  const int top = 30;
  const Bgr ink{254, 254, 254};  // (0 * 1 + 255 * 255) >> 8
  EXPECT_EQ(Screen(left + 29, top), ink);
  EXPECT_EQ(Screen(left + 30, top), kBlack) << "line 2 is 3 characters";
  EXPECT_EQ(Screen(left + 30, top + 6), ink) << "line 3 starts 6 pixels down";
  EXPECT_EQ(Screen(left, top - 1), kBlack) << "clipped to the inner rectangle";
  EXPECT_EQ(g_MainScreen.clip(), (UiRect{0, 0, 550, 440}));
}

TEST_F(TextView, ScrollerDragsWhileTheButtonIsDown) {
  UiPage page;
  std::string text;
  for (int i = 0; i < 100; ++i) text += "line\n";
  auto* view = MakeView(page, text);
  UiScrollBar* bar = view->scroll_bar();
  // The press must land on the scroller, y 47 to 94, to start a drag. Moving 10 pixels then shifts
  // the position by 10 / 47, the scroller's height being the divisor.
  MouseAt(page, 305, 50, mouse::kLeftDown);
  // The scroller asks the host whether the button is down, not the event stream, so the test sets
  // this by hand.
  host_.left_down = true;
  MouseAt(page, 305, 60, mouse::kMove);
  EXPECT_FLOAT_EQ(bar->scroller->position, 10.0f / 47.0f);
  EXPECT_EQ(bar->position, bar->scroller->position) << "the bar's handler copies it";
  host_.left_down = false;
  // The pointer is 20 pixels from the press now, but with the button up the position must keep its
  // earlier value.
  MouseAt(page, 305, 70, mouse::kMove);
  EXPECT_FLOAT_EQ(bar->position, 10.0f / 47.0f);
}

class EditBox : public Widgets {
 protected:
  // Gives a box whose text area starts at (102, 52) and is 200 wide, 2 pixels in from each side.
  // SetText leaves the caret after the last character, and `inactive` must be false for keys to be
  // taken.
  UiEditBox* MakeBox(UiPage& page, const std::string& text) {
    auto* box = Place<UiEditBox>(page, 100, 50, 204, 24);
    box->SetFont(&font_);
    box->SetText(text);
    box->inactive = false;
    page.Build();
    return box;
  }
};

// One key pressed in "abc" with the caret at `caret`. `result` is what Key returns, which is not
// the same as whether the text changed.
struct KeyCase {
  const char* name;
  std::size_t caret;
  int code;
  bool result;
  std::string text;
  std::size_t caret_after;
};

// Characters and key codes share one number range, so some characters act as keys: '.' is 46
// (delete), '%' 37 (left), '\'' 39 (right), '$' 36 (home) and '#' 35 (end). None of them can be
// typed. Keys that have nothing to do at an edge still answer true, except delete at the end.
// 0x141 must be refused as a whole, for its low byte alone would be 'A'.
TEST_F(EditBox, KeyTable) {
  const std::vector<KeyCase> cases = {
      {"delete at the end", 3, 46, false, "abc", 3},
      {"delete inside", 1, 46, true, "ac", 1},
      {"backspace", 3, 8, true, "ab", 2},
      {"backspace at 0", 0, 8, true, "abc", 0},
      {"full stop deletes", 0, '.', true, "bc", 0},
      {"left", 2, 37, true, "abc", 1},
      {"left at 0", 0, 37, true, "abc", 0},
      {"percent is left", 2, '%', true, "abc", 1},
      {"right", 1, 39, true, "abc", 2},
      {"right at the end", 3, 39, true, "abc", 3},
      {"quote is right", 1, '\'', true, "abc", 2},
      {"home", 2, 36, true, "abc", 0},
      {"dollar is home", 2, '$', true, "abc", 0},
      {"end", 0, 35, true, "abc", 3},
      {"hash is end", 0, '#', true, "abc", 3},
      {"letter", 1, 'Z', true, "aZbc", 2},
      {"digit", 3, '7', true, "abc7", 4},
      {"backslash", 0, '\\', true, "\\abc", 1},
      {"colon", 0, ':', true, ":abc", 1},
      {"blank", 0, ' ', true, " abc", 1},
      {"underscore, slash, minus", 0, '_', true, "_abc", 1},
      {"slash", 0, '/', true, "/abc", 1},
      {"minus", 0, '-', true, "-abc", 1},
      {"exclamation mark", 1, '!', false, "abc", 1},
      {"accented letter", 1, 0xE9, false, "abc", 1},
      {"out of range", 1, 0x141, false, "abc", 1},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    UiPage page;
    auto* box = MakeBox(page, "abc");
    // There is no setter in use here, so the caret is walked left from the end, where SetText put
    // it.
    for (std::size_t i = box->caret(); i > c.caret; --i) box->Key(37);
    ASSERT_EQ(box->caret(), c.caret);
    EXPECT_EQ(box->Key(c.code), c.result);
    EXPECT_EQ(box->text(), c.text);
    EXPECT_EQ(box->caret(), c.caret_after);
  }
}

TEST_F(EditBox, InactiveBoxTakesNoKeysAndHasNoLimit) {
  UiPage page;
  auto* box = MakeBox(page, "abc");
  box->inactive = true;
  EXPECT_FALSE(box->Key('x'));
  EXPECT_EQ(box->text(), "abc");
  box->inactive = false;
  for (int i = 0; i < 5000; ++i) box->Key('q');
  EXPECT_EQ(box->text().size(), 5003u);
  // Passing no text leaves the caret where typing put it, at 3 + 5000, whereas a real string moves
  // it to that string's end.
  box->SetText(std::nullopt);
  EXPECT_EQ(box->caret(), 5003u);
  box->SetText("de");
  EXPECT_EQ(box->text(), "de");
  EXPECT_EQ(box->caret(), 2u);
}

// A click on a character puts the caret behind it: the distance from 102 is divided by 10 and
// rounded up, then kept between 0 and the length. So 102 gives 0, 103 and 112 give 1, 113 gives 2,
// and 143 would give 5 but is held at 4.
TEST_F(EditBox, ClickPlacesTheCaretWithinTheText) {
  UiPage page;
  auto* box = MakeBox(page, "abcd");  // text at x 102..141
  struct {
    int x;
    std::size_t caret;
  } clicks[] = {{90, 0}, {102, 0}, {103, 1}, {112, 1}, {113, 2}, {141, 4}, {143, 4}, {300, 4}};
  for (const auto& click : clicks) {
    // Sends the caret home first, so that a click which does nothing cannot pass on the previous
    // result.
    box->Key(36);
    // The box is called directly, so even x 90, left of its edge, reaches it.
    MouseAt(*box, click.x, 60, mouse::kLeftDown);
    EXPECT_EQ(box->caret(), click.caret) << "click at " << click.x;
  }
  bool result = false;
  MouseAt(*box, 120, 60, mouse::kMove, &result);
  EXPECT_TRUE(result) << "every code answers true";
  // Eight clicks and one move: each mouse call asks the host for the text cursor once.
  EXPECT_EQ(host_.ibeam_calls, 9);

  box->alignment = UiEditBox::kAlignCentre;  // 40 wide in 200: from 102 + 80 = 182
  // 25 pixels into the centred text is within its third character, so the caret goes behind that
  // one.
  MouseAt(*box, 182 + 25, 60, mouse::kLeftDown);
  EXPECT_EQ(box->caret(), 3u);
}

TEST_F(EditBox, DrawsTextAndCaret) {
  WritePicture("MediaEngl\\edit_cursor.tga", Solid(1, 10, kFormatBgra, {0, 255, 0}));
  UiPage page;
  auto* box = MakeBox(page, "abcd");
  box->Key(37);  // caret at 3
  EXPECT_TRUE(box->Draw());
  const Bgr ink{254, 254, 254};  // (0 * 1 + 255 * 255) >> 8
  EXPECT_EQ(Screen(102, 52), ink);
  EXPECT_EQ(Screen(141, 52), ink);
  EXPECT_EQ(Screen(142, 52), kBlack);
  // The caret at 102 + 30, 4 pixels above the text, cut at the text rectangle's top.
  EXPECT_EQ(Screen(132, 51), kBlack);
  // The caret lies over the fourth character and all but replaces it: green becomes (254 + 255 *
  // 255) >> 8 = 254, while blue and red drop to 254 >> 8 = 0. It spans y 48 to 57, so this is its
  // lowest row.
  EXPECT_EQ(Screen(132, 57), (Bgr{0, 254, 0}));

  // Centred text wider than the box is aligned to the right, 3 pixels in.
  g_MainScreen.back_buffer().Clear();
  // 250 pixels of text in a 200-pixel area. It ends 3 short of 302, so the last ink is at 298 and
  // the caret takes 299; the start, at 49, is cut off at 102.
  box->SetText(std::string(25, 'w'));
  box->alignment = UiEditBox::kAlignCentre;
  box->Draw();
  EXPECT_EQ(Screen(298, 60), ink);
  EXPECT_EQ(Screen(299, 55), (Bgr{0, 254, 0})) << "the caret after the last character";
  EXPECT_EQ(Screen(299, 60), kBlack);
  EXPECT_EQ(Screen(300, 60), kBlack);
  EXPECT_EQ(Screen(102, 60), ink);

  box->inactive = true;
  g_MainScreen.back_buffer().Clear();
  box->SetText("a");
  box->alignment = 0;
  box->Draw();
  EXPECT_EQ(Screen(112, 57), kBlack) << "no caret while inactive";
}

TEST_F(EditBox, CaretBlinksUnlessAKeyIsHeld) {
  // The blink timer compares against the last change, which starts at 0, so a clock at 10000 makes
  // the first Update flip the caret straight away. That flip, at 10000, is what the following 500
  // and 501 are measured from.
  platform::clock::FakeTicks ticks(10000);
  UiPage page;
  auto* box = MakeBox(page, "abc");
  box->Update();  // more than 500 ms after 0: hidden
  EXPECT_FALSE(box->caret_visible());
  ticks.Advance(500);
  box->Update();
  EXPECT_FALSE(box->caret_visible()) << "500 ms is not more than 500";
  ticks.Advance(1);
  box->Update();
  EXPECT_TRUE(box->caret_visible());
  // Held through the host, not through Key, since Update polls for it.
  host_.key_held = true;
  ticks.Advance(501);
  box->Update();
  EXPECT_TRUE(box->caret_visible()) << "a held key keeps it shown";
  host_.key_held = false;
  box->inactive = true;
  ticks.Advance(501);
  box->Update();
  EXPECT_TRUE(box->caret_visible()) << "an inactive box does not blink";
}

TEST_F(Widgets, ProgressTextAndRevealedWidth) {
  UiProgressBar bar;
  // The text runs from 1.1 at no progress to 100.0 at full, so it is not the plain percentage: one
  // half shows as 50.6. The revealed width does follow the fraction, 50 of 100.
  EXPECT_EQ(bar.text(), "(1.1%)");
  bar.width = 100;
  bar.SetProgress(0.5f);
  EXPECT_EQ(bar.text(), "(50.6%)");
  EXPECT_EQ(bar.revealed_width(), 50);
  bar.SetProgress(1.0f);
  EXPECT_EQ(bar.text(), "(100.0%)");
  EXPECT_EQ(bar.revealed_width(), 100);
  bar.SetProgress(0.0f);
  EXPECT_EQ(bar.text(), "(1.1%)");
  EXPECT_EQ(bar.text_x, 308);
  EXPECT_EQ(bar.text_y, 282);
}

TEST_F(Widgets, ProgressBarIsRevealedInStepsOfEight) {
  WritePicture("MediaEngl\\progress_bar.tga", Solid(100, 10, kFormatBgr, {9, 9, 9}));
  UiPage page;
  auto* bar = Place<UiProgressBar>(page, 40, 200, 100, 10);
  page.Build();
  for (float fraction : {0.05f, 0.37f, 0.5f, 1.0f}) {
    // Removes the previous pass, so each fraction is judged on its own pixels.
    g_MainScreen.back_buffer().Clear();
    bar->SetProgress(fraction);
    EXPECT_FALSE(bar->Draw());
    // Integer division drops the remainder before multiplying back: 0.05 shows nothing, 0.5 shows
    // 48 of 50 pixels, and even 1.0 stops at 96 of 100. The drawn part is thus narrower than
    // revealed_width() in such cases.
    const int shown = static_cast<int>(100 * fraction) / 8 * 8;
    if (shown > 0) {
      EXPECT_EQ(Screen(40 + shown - 1, 205), (Bgr{9, 9, 9})) << fraction;
    }
    if (shown < 100) {
      EXPECT_EQ(Screen(40 + shown, 205), kBlack) << fraction;
    }
  }
  EXPECT_EQ(g_MainScreen.clip(), (UiRect{0, 0, 550, 440}));
}

// Unlike a click region, the box reacts to the press and ignores the release.
TEST_F(Widgets, CheckBoxTogglesOnPressAndSharesItsMark) {
  WritePicture("MediaEngl\\text_icon_on.tga", Solid(3, 3, kFormatBgr, {0, 0, 99}));
  UiPage page;
  auto* first = Place<UiCheckBox>(page, 10, 10, 12, 12);
  auto* second = Place<UiCheckBox>(page, 30, 10, 12, 12);
  page.Build();
  bool result = false;
  MouseAt(*first, 11, 11, mouse::kLeftUp, &result);
  EXPECT_FALSE(result);
  EXPECT_FALSE(first->checked);
  MouseAt(*first, 11, 11, mouse::kLeftDown, &result);
  EXPECT_TRUE(result);
  EXPECT_TRUE(first->checked);
  second->checked = true;
  EXPECT_TRUE(first->Draw());
  // The mark is drawn with its top left corner on the box's own.
  EXPECT_EQ(Screen(10, 10), (Bgr{0, 0, 99}));

  // Destroying one box leaves the other its mark.
  UiPage other;
  auto* kept = Place<UiCheckBox>(other, 50, 10, 12, 12);
  other.Build();
  kept->checked = true;
  {
    // Builds a box and destroys it with its page while others are in use. The mark must belong to
    // all boxes together, even across pages, and not be released with one of them.
    UiPage gone;
    Place<UiCheckBox>(gone, 0, 0, 1, 1);
    gone.Build();
  }
  // Both surviving pages are drawn after the destruction, so a mark that had gone with it would
  // leave these pixels black.
  page.Draw();
  other.Draw();
  EXPECT_EQ(Screen(30, 10), (Bgr{0, 0, 99}));
  EXPECT_EQ(Screen(50, 10), (Bgr{0, 0, 99}));
}

}  // namespace
}  // namespace installer::toolkit
